#pragma once

#include "AudioClip.h"

#include <optional>
#include <string>
#include <vector>

// The renders of one build, kept in a file so that another build's renders can be compared with them.
// Little-endian 32-bit floats, as both builds run on x86-64.
bool writeRenderFile(const std::string& path, const std::vector<NamedClip>& renders);
std::optional<std::vector<NamedClip>> readRenderFile(const std::string& path);
