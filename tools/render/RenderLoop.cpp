#include "RenderLoop.h"

#include "dsp/EchoTail.h"

#include <cmath>

namespace
{
// The line the plug-in's reported tail is measured against, so that a render ends where a host would stop.
const float silenceThreshold = (float)EchoTail::silenceGain();
} // namespace

RenderLoop::RenderLoop(juce::AudioPluginInstance& pluginToRun, double rate, int samplesPerBlock)
    : plugin(pluginToRun), sampleRate(rate), blockSize(samplesPerBlock)
{
    const auto channels =
        juce::jmax(2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    block.setSize(channels, blockSize);
}

void RenderLoop::prepare()
{
    plugin.setNonRealtime(true);
    plugin.prepareToPlay(sampleRate, blockSize);
}

void RenderLoop::processBlock(int numSamples)
{
    juce::AudioBuffer<float> view(block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);
    midi.clear();
    plugin.processBlock(view, midi);
}

juce::AudioBuffer<float> RenderLoop::render(const juce::AudioBuffer<float>& input, const TailRule& tail,
                                            ProgressBar& progress)
{
    const auto inputLength = input.getNumSamples();
    const auto tailLimit =
        (int)std::ceil((tail.fixedSeconds ? *tail.fixedSeconds : tail.capSeconds) * sampleRate);
    // An echo can arrive as much later than its period alone says as the stages make it trail.
    const auto quietSpan =
        (int)std::ceil((tail.echoPeriodSeconds + EchoTail::echoTrailSeconds(sampleRate)) * sampleRate);

    juce::AudioBuffer<float> output(2, inputLength + tailLimit);
    output.clear();

    int position = 0;
    int lastAudible = -1;
    while (position < inputLength + tailLimit)
    {
        if (!tail.fixedSeconds && position >= inputLength && position - (lastAudible + 1) >= quietSpan)
            break;

        const auto numSamples = juce::jmin(blockSize, inputLength + tailLimit - position);
        block.clear();
        const auto fromInput = juce::jlimit(0, numSamples, inputLength - position);
        for (int channel = 0; channel < 2; ++channel)
            if (fromInput > 0)
                block.copyFrom(channel, 0, input, channel, position, fromInput);

        processBlock(numSamples);

        for (int channel = 0; channel < 2; ++channel)
        {
            output.copyFrom(channel, position, block, channel, 0, numSamples);
            const auto* samples = block.getReadPointer(channel);
            for (int i = numSamples; --i >= 0;)
                if (std::abs(samples[i]) >= silenceThreshold || !std::isfinite(samples[i]))
                {
                    lastAudible = juce::jmax(lastAudible, position + i);
                    break;
                }
        }
        position += numSamples;
        progress.update(position / sampleRate);
    }
    progress.finish();

    // The default tail ends with the last audible sample; a fixed tail is as long as asked.
    const auto length =
        tail.fixedSeconds ? inputLength + tailLimit : juce::jmax(inputLength, lastAudible + 1);
    output.setSize(2, juce::jmin(length, position), true);
    return output;
}
