#pragma once

#include "plugin/Parameters.h"
#include "plugin/Presets.h"

#include <juce_core/juce_core.h>

// What the tool knows of Moonsift's own presets and parameters, for looking them up by the names a
// user types and for naming them in help and error messages.
namespace PluginCatalogue
{
// The preset of that name, ignoring case, or null.
const Preset* findPreset(const juce::String& name);

// "Default, Sparkle, ..." in preset-box order.
juce::String presetNameList();

// The table entry of that ID, ignoring case, or null.
const ParameterSpec* findParameter(const juce::String& id);

// "balance, delay, ..." in host order.
juce::String parameterIdList();

// The real-world unit of a parameter's value ("seconds", "Hz", "semitones"), empty for plain fractions
// and switches.
juce::String unitOf(const ParameterSpec& spec);

// "0.4 to 2 seconds", "-12 to 12 semitones", "0 to 0.9".
juce::String rangeText(const ParameterSpec& spec);
} // namespace PluginCatalogue
