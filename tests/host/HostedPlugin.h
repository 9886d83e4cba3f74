#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads a built plug-in bundle the way a DAW does, through JUCE's plug-in hosting.
struct HostedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

// The bundle's first plug-in, created for the given rate and block size. On failure the instance is null
// and error says why.
HostedPlugin loadPlugin(juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier,
                        double sampleRate, int blockSize);

// The URI of the one plug-in in an LV2 bundle folder, found by scanning the folder that holds it.
juce::String findLv2Identifier(juce::AudioPluginFormat& format, const juce::File& bundle);
