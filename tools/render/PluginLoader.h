#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Finds and opens the plug-in to render through, the way a DAW does: a VST3 module through JUCE's VST3
// hosting, or an LV2 bundle through JUCE's LV2 hosting.
class PluginLoader
{
public:
    // The Moonsift VST3 that was built with this tool, else the one installed in ~/.vst3 (or the
    // system's VST3 folders); a non-existent file naming the build's path when there is none.
    static juce::File findDefaultPlugin();

    // Loads the bundle's first plug-in for stereo in and out; the result's message says why not.
    juce::Result load(const juce::File& bundle, double sampleRate, int blockSize,
                      std::unique_ptr<juce::AudioPluginInstance>& instance);

private:
    juce::Result describe(const juce::File& bundle, juce::PluginDescription& description);

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
};
