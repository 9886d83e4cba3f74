// Real-time factors of each signal stage alone: seconds of audio processed per second of CPU, at 48 kHz,
// stereo, 512-sample blocks, default parameters. The whole block is measured in SignalEngineBenchmark.cpp.

#include "BenchmarkSignals.h"
#include "dsp/LoopFilter.h"
#include "dsp/PingPongDelay.h"
#include "dsp/PitchShifter.h"
#include "dsp/VectorArch.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>

namespace
{
constexpr double sampleRate = 48000.0;
using BenchmarkSignals::blockSize;
using BenchmarkSignals::channels;
using BenchmarkSignals::noiseBlock;

float defaultOf(const char* id)
{
    for (const auto& spec : parameterTable)
        if (std::strcmp(spec.id, id) == 0)
            return spec.defaultValue;
    return 0.0f;
}

void reportRealTimeFactor(benchmark::State& state)
{
    BenchmarkSignals::reportRealTimeFactor(state, sampleRate);
}

// The shifter prepared for the given instruction set, or the processor's own choice.
void shiftBlocks(benchmark::State& state, std::optional<VectorArch> arch)
{
    const auto pitchLeft = defaultOf(ParameterIds::pitchLeft);
    const auto pitchRight = defaultOf(ParameterIds::pitchRight);
    PitchShifter shifter;
    overrideVectorArch(arch);
    shifter.prepare({sampleRate, (juce::uint32)blockSize, (juce::uint32)channels});
    overrideVectorArch(std::nullopt);
    const auto input = noiseBlock();
    auto buffer = input;
    juce::dsp::AudioBlock<float> block(buffer);
    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        shifter.setPitches(pitchLeft, pitchRight);
        shifter.process(juce::dsp::ProcessContextReplacing<float>(block));
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    reportRealTimeFactor(state);
}

void pitchShifter(benchmark::State& state)
{
    shiftBlocks(state, std::nullopt);
}
BENCHMARK(pitchShifter);

// As processors without AVX2 run it.
void pitchShifterSse2(benchmark::State& state)
{
    shiftBlocks(state, VectorArch::sse2);
}
BENCHMARK(pitchShifterSse2);

void delayLoop(benchmark::State& state)
{
    PingPongDelay loop;
    loop.prepare({sampleRate, (juce::uint32)blockSize, (juce::uint32)channels});
    loop.setParameters(BlockParameters{});
    const auto input = noiseBlock();
    auto block = input;
    for (auto _ : state)
    {
        block.makeCopyOf(input, true);
        loop.process(block.getWritePointer(0), block.getWritePointer(1), blockSize);
        benchmark::DoNotOptimize(block.getReadPointer(0));
    }
    reportRealTimeFactor(state);
}
BENCHMARK(delayLoop);

// The filter's share of the delay loop: the envelope and the LFO, a design per sample and two filter steps.
void loopFilter(benchmark::State& state)
{
    LoopFilter filter;
    filter.prepare({sampleRate, (juce::uint32)blockSize, 2});
    const BlockParameters defaults;
    filter.setLfo(defaults.lfo);
    filter.setFrequency(defaults.frequency);
    const auto input = noiseBlock();
    juce::AudioBuffer<float> output(channels, blockSize);
    for (auto _ : state)
    {
        filter.process(input.getReadPointer(0), input.getReadPointer(1), output.getWritePointer(0),
                       output.getWritePointer(1), blockSize);
        benchmark::DoNotOptimize(output.getReadPointer(0));
    }
    reportRealTimeFactor(state);
}
BENCHMARK(loopFilter);
} // namespace
