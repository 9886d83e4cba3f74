#pragma once

#include "AudioClip.h"
#include "CheckReport.h"
#include "HostApplication.h"
#include "ModuleLibrary.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

// The areas the check covers, each reporting into the same CheckReport.

using ClassId = std::array<char, 16>;

// Windows: the three exports at the ordinals the module's export table gives them.
void checkExportOrdinals(CheckReport& report, const ModuleLibrary& module);

// Factory information and the class list; returns the audio component's class ID if it was found.
std::optional<ClassId> checkFactory(CheckReport& report, Steinberg::IPluginFactory& factory,
                                    const std::string& expectedWebsite);

// The parameters a fresh instance's controller lists.
void checkParameters(CheckReport& report, Steinberg::IPluginFactory& factory, const ClassId& componentClassId,
                     HostApplication& host);

// Renders the test signal with each of the render settings; checks each render on its own and,
// when `expected` holds another build's renders, against those.
std::vector<NamedClip> checkRenders(CheckReport& report, Steinberg::IPluginFactory& factory,
                                    const ClassId& componentClassId, HostApplication& host,
                                    const std::optional<std::vector<NamedClip>>& expected);

// A state saved by one instance restores into a fresh one: same parameters, same state, same sound.
void checkStateRoundTrip(CheckReport& report, Steinberg::IPluginFactory& factory,
                         const ClassId& componentClassId, HostApplication& host);

// Windows: the editor opens in a host window, runs and closes.
void checkEditor(CheckReport& report, Steinberg::IPluginFactory& factory, const ClassId& componentClassId,
                 HostApplication& host);

// Windows: the version resource as Windows reads it from the module file.
void checkVersionResource(CheckReport& report, const std::string& modulePath);
