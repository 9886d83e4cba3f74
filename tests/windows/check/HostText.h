#pragma once

#include <pluginterfaces/vst/vsttypes.h>

#include <string>

// The plug-in's UTF-16 strings as text for comparing and printing (the check's strings are ASCII;
// anything else shows as '?').
std::string asciiText(const Steinberg::Vst::TChar* text);
