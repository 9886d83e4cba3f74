/*
 * Builds a ready-to-play MoonsiftAudioProcessor, feeds it generated tones or noise in host-sized
 * blocks, and reduces the output to numbers a test can assert on. Rendering overwrites the buffer
 * it is given, so a test that compares output with input must copy the input first. The measuring
 * functions only read their audio. Nothing here resets a processor between renders, so consecutive
 * renders on one processor go on from whatever state it holds.
 */
#pragma once

// Drives the processor the way a host does, and measures what comes out.

#include "plugin/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace signaltest
{
inline void setParameter(MoonsiftAudioProcessor& processor, const char* id, float plainValue)
{
    // The id must belong to an existing parameter, because getParameter returns null for an
    // unknown one.
    auto* parameter = processor.parameters.getParameter(id);
    // The host-facing setter takes a normalised value, so the plain value is first mapped through
    // the parameter's own range.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

// The id is kept as a bare pointer, so it must outlive the setting; a string literal does.
struct Setting
{
    const char* id;
    float value;
};

// A processor prepared for the given rate and channel count (1 or 2), with the given parameters set.
inline std::unique_ptr<MoonsiftAudioProcessor> makeProcessor(double sampleRate, int channels,
                                                             std::initializer_list<Setting> settings = {},
                                                             int preparedBlockSize = 512)
{
    auto processor = std::make_unique<MoonsiftAudioProcessor>();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    processor->setBusesLayout(layout);
    for (const auto& setting : settings)
        setParameter(*processor, setting.id, setting.value);
    // prepareToPlay does not itself store the rate and block size that getSampleRate() and
    // getBlockSize() report, so they are recorded first. Layout and parameters are already in
    // place by now, so preparation sees their final values.
    processor->setRateAndBufferSizeDetails(sampleRate, preparedBlockSize);
    processor->prepareToPlay(sampleRate, preparedBlockSize);
    return processor;
}

// Runs audio through the processor in place, in blocks whose sizes come from blockSize(blockIndex) (0 is
// allowed). between(start) runs before each block, at the block's first sample.
inline void render(
    MoonsiftAudioProcessor& processor, juce::AudioBuffer<float>& audio,
    const std::function<int(int)>& blockSize, const std::function<void(int)>& between = [](int) {})
{
    juce::MidiBuffer midi;
    int start = 0;
    for (int block = 0; start < audio.getNumSamples(); ++block)
    {
        // The last block is cut to what remains: 1000 samples in blocks of 512 give 512, then 488.
        // A size of 0 moves on the block index but not the position, so blockSize must return
        // positive sizes often enough to reach the end.
        const auto length = juce::jmin(blockSize(block), audio.getNumSamples() - start);
        between(start);
        // The view refers to the audio's own memory, which is what makes processing happen in
        // place.
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        processor.processBlock(view, midi);
        start += length;
    }
}

inline void render(MoonsiftAudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize = 512)
{
    // The size is the same for every block, so it must be above 0 or the loop would never advance.
    render(processor, audio, [blockSize](int) { return blockSize; });
}

inline juce::AudioBuffer<float> sine(int channels, int numSamples, double frequency, double sampleRate,
                                     float amplitude = 0.5f)
{
    juce::AudioBuffer<float> audio(channels, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto value =
            amplitude * (float)std::sin(juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        for (int c = 0; c < channels; ++c)
            audio.setSample(c, i, value);
    }
    return audio;
}

// Uniform white noise in [-amplitude, amplitude], a different sequence on each channel.
inline juce::AudioBuffer<float> noise(int channels, int numSamples, float amplitude, juce::int64 seed = 1)
{
    // One generator runs through the channels in turn, so a given seed, length and channel count
    // repeat exactly.
    juce::Random random(seed);
    juce::AudioBuffer<float> audio(channels, numSamples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample(c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}

// The frequency of the strongest spectral peak of samples[start, start + 2^order), located between bins by
// fitting a parabola to the log magnitudes of the Hann-windowed spectrum.
inline double dominantFrequency(const float* samples, int order, double sampleRate)
{
    const int size = 1 << order;
    juce::dsp::FFT transform(order);
    // The transform works in place and needs room for twice its size, although only the first half
    // holds input.
    std::vector<float> data((size_t)(2 * size), 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t)i] =
            samples[i] * (float)(0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * i / (size - 1)));
    transform.performFrequencyOnlyForwardTransform(data.data());

    // The search skips DC and stops short of the top bins, so the peak has a neighbour on both
    // sides for the fit.
    int peak = 1;
    for (int k = 2; k < size / 2 - 1; ++k)
        if (data[(size_t)k] > data[(size_t)peak])
            peak = k;
    const auto below = std::log((double)data[(size_t)peak - 1]);
    const auto centre = std::log((double)data[(size_t)peak]);
    const auto above = std::log((double)data[(size_t)peak + 1]);
    // The parabola's vertex, in bins from the peak: logs of 0, 1 and 0.5 give 0.5 * -0.5 / -1.5,
    // about 0.17 towards the louder neighbour.
    const auto offset = 0.5 * (below - above) / (below - 2.0 * centre + above);
    return (peak + offset) * sampleRate / size;
}

inline bool isSubnormal(float value)
{
    return std::fpclassify(value) == FP_SUBNORMAL;
}

struct Health
{
    bool finite = true;
    bool subnormalFree = true;
    float peak = 0.0f;
};

inline Health checkHealth(const juce::AudioBuffer<float>& audio)
{
    Health health;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto value = audio.getSample(c, i);
            // Both flags latch: one bad sample on any channel leaves them false.
            health.finite = health.finite && std::isfinite(value);
            health.subnormalFree = health.subnormalFree && !isSubnormal(value);
            // The peak covers finite samples only, so it stays meaningful when finite is false.
            if (std::isfinite(value))
                health.peak = juce::jmax(health.peak, std::abs(value));
        }
    return health;
}

// Sum of samples[start, end).
inline float sumOver(const juce::AudioBuffer<float>& audio, int channel, int start, int end)
{
    float sum = 0.0f;
    for (int i = start; i < end; ++i)
        sum += audio.getSample(channel, i);
    return sum;
}

// The end is exclusive, and an empty range gives 0.
inline float peakIn(const juce::AudioBuffer<float>& audio, int channel, int start, int end)
{
    float peak = 0.0f;
    for (int i = start; i < end; ++i)
        peak = juce::jmax(peak, std::abs(audio.getSample(channel, i)));
    return peak;
}
} // namespace signaltest
