#pragma once

#include "RenderOptions.h"
#include "dsp/BlockParameters.h"
#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Sets a hosted plug-in's parameters the way a DAW's automation does, through the parameters the
// plug-in shows its host: first the preset's values, then each --param in order, then --bypass.
// Moonsift's parameters are addressed by their IDs in real-world units; another plug-in's by the names
// it shows, with values in the text its own parameters understand.
class PluginSettings
{
public:
    explicit PluginSettings(juce::AudioPluginInstance& plugin);

    // Must run before the plug-in is prepared: Moonsift takes its bypass setting only then.
    juce::Result apply(const RenderOptions& options);

    // Sets every value again once the plug-in is prepared: JUCE's LV2 host prepares by building a new
    // instance from the old one's saved state, which predates values the old instance never ran with.
    void reapply();

    // Moonsift's delay-loop settings as they now stand; empty for another plug-in.
    std::optional<BlockParameters> loopSettings() const;

private:
    struct Target
    {
        juce::String id;
        juce::AudioProcessorParameter* parameter = nullptr;
        const ParameterSpec* spec = nullptr; // null for a parameter Moonsift does not have
    };

    const Target* find(const juce::String& id) const;
    float plainValue(const char* id) const;
    juce::String idList() const;
    juce::Result set(const juce::String& id, const juce::String& valueText);
    void setNormalised(juce::AudioProcessorParameter& parameter, float value);

    juce::AudioPluginInstance& plugin;
    juce::Array<Target> targets;
    juce::Array<std::pair<juce::AudioProcessorParameter*, float>> applied; // in the order they were set
    bool isMoonsift = true;
};
