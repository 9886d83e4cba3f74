#pragma once

#include "ParameterChanges.h"

#include <vector>

class PluginInstance;

// The parameter settings the renders are made with, in real-world values.
struct ParameterSetting
{
    const char* title;
    double value;
};

struct RenderSetting
{
    const char* name;
    std::vector<ParameterSetting> values;
};

const std::vector<RenderSetting>& renderSettings();

// A real-world value as the normalised value a host sends, from the parameter's range.
double normalisedValue(const ParameterSetting& setting);

// The changes a host sends to put `instance` into `setting`.
ParameterChanges changesFor(const RenderSetting& setting, PluginInstance& instance);
