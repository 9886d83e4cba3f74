#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

// The reference the tool is held to: the built VST3 hosted right here, fed in plain blocks, with
// parameters set by host name to normalised values.
juce::AudioBuffer<float> renderDirectly(const juce::AudioBuffer<float>& stereoInput, double sampleRate,
                                        double tailSeconds,
                                        const std::vector<std::pair<juce::String, float>>& normalisedValues);
