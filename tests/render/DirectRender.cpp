/*
 * Hosts the built VST3 inside the test process and runs a stereo signal with a silent tail through
 * it, block by block. The plug-in is found, instantiated, given its parameters, prepared and only
 * then fed, and its resources are released before the result goes back.
 */
#include "DirectRender.h"

#include <cmath>

juce::AudioBuffer<float> renderDirectly(const juce::AudioBuffer<float>& stereoInput, double sampleRate,
                                        double tailSeconds,
                                        const std::vector<std::pair<juce::String, float>>& normalisedValues)
{
    constexpr int blockSize = 256;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, MOONSIFT_VST3_PATH);
    // A failed load, here or below, comes back as a buffer with no channels and no samples.
    if (types.isEmpty())
        return {};
    juce::String error;
    auto plugin = format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
    if (plugin == nullptr)
        return {};

    for (const auto& [name, value] : normalisedValues)
        for (auto* parameter : plugin->getParameters())
            if (parameter != plugin->getBypassParameter() && parameter->getName(64) == name)
                parameter->setValueNotifyingHost(value);

    plugin->prepareToPlay(sampleRate, blockSize);
    const auto length = stereoInput.getNumSamples() + (int)std::ceil(tailSeconds * sampleRate);
    juce::AudioBuffer<float> output(2, length);
    output.clear();
    output.copyFrom(0, 0, stereoInput, 0, 0, stereoInput.getNumSamples());
    output.copyFrom(1, 0, stereoInput, 1, 0, stereoInput.getNumSamples());

    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        // The block points into the output's own channels, so the plug-in works in place; 600
        // samples go as 256, 256 and 88.
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), 2, start,
                                       juce::jmin(blockSize, length - start));
        plugin->processBlock(block, midi);
    }
    plugin->releaseResources();
    return output;
}
