// Real-time factors of the plug-in's processing: seconds of audio processed per second of CPU, for the
// whole block and for each signal stage alone. 48 kHz, stereo, 512-sample blocks, default parameters.

#include "Parameters.h"
#include "PluginProcessor.h"
#include "dsp/LoopFilter.h"
#include "dsp/PingPongDelay.h"
#include "dsp/PitchShifter.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;

juce::AudioBuffer<float> noiseBlock()
{
    juce::Random random(1);
    juce::AudioBuffer<float> block(channels, blockSize);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample(c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    return block;
}

float defaultOf(const char* id)
{
    for (const auto& spec : parameterTable)
        if (std::strcmp(spec.id, id) == 0)
            return spec.defaultValue;
    return 0.0f;
}

void reportRealTimeFactor(benchmark::State& state)
{
    const auto audioSeconds = (double)state.iterations() * blockSize / sampleRate;
    state.counters["realtime_factor"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

void processBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    MoonsiftAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    const auto input = noiseBlock();
    auto block = input;
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        block.makeCopyOf(input, true);
        processor.processBlock(block, midi);
        benchmark::DoNotOptimize(block.getReadPointer(0));
    }
    reportRealTimeFactor(state);
}
BENCHMARK(processBlock);

void pitchShifter(benchmark::State& state)
{
    const auto pitchLeft = defaultOf(ParameterIds::pitchLeft);
    const auto pitchRight = defaultOf(ParameterIds::pitchRight);
    PitchShifter shifter;
    shifter.preparePitchShifter(channels);
    const auto input = noiseBlock();
    auto block = input;
    for (auto _ : state)
    {
        block.makeCopyOf(input, true);
        shifter.beginPitchBlock(pitchLeft, pitchRight);
        shifter.runPitchShifter(block, channels, blockSize);
        shifter.endPitchBlock();
        benchmark::DoNotOptimize(block.getReadPointer(0));
    }
    reportRealTimeFactor(state);
}
BENCHMARK(pitchShifter);

void delayLoop(benchmark::State& state)
{
    PingPongDelay loop;
    loop.prepareDelayLoop(sampleRate, channels);
    const BlockParameters defaults;
    const auto input = noiseBlock();
    auto block = input;
    for (auto _ : state)
    {
        block.makeCopyOf(input, true);
        loop.runDelayLoop(block.getWritePointer(0), block.getWritePointer(1), blockSize, defaults);
        benchmark::DoNotOptimize(block.getReadPointer(0));
    }
    reportRealTimeFactor(state);
}
BENCHMARK(delayLoop);

// The filter's share of the delay loop: a redesign and two filter steps per sample.
void loopFilter(benchmark::State& state)
{
    LoopFilter filter;
    filter.prepareLoopFilters(sampleRate);
    const BlockParameters defaults;
    const auto input = noiseBlock();
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto out = filter.processLoopFilters(input.getSample(0, i), input.getSample(1, i),
                                                       defaults.lfo, defaults.frequency);
            benchmark::DoNotOptimize(out);
        }
    }
    reportRealTimeFactor(state);
}
BENCHMARK(loopFilter);
} // namespace
