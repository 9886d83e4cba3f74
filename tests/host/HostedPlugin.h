#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads a built plug-in bundle the way a DAW does, through JUCE's plug-in hosting: a VST3 module by its
// path, an LV2 bundle by the URI its manifest gives, so that no installed copy and no other plug-in can
// stand in for the build.
struct HostedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

// The bundle's plug-in, created for the given rate and block size. On failure the instance is null and
// error says why, naming the plug-in that was found.
HostedPlugin loadPlugin(juce::AudioPluginFormat& format, const juce::String& bundlePath, double sampleRate,
                        int blockSize);
