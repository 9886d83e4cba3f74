#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

// What the benchmarks feed the plug-in and how they report it.
namespace BenchmarkSignals
{
inline constexpr int blockSize = 512;
inline constexpr int channels = 2;

// A block of half-scale white noise, the same every time.
inline juce::AudioBuffer<float> noiseBlock()
{
    juce::Random random(1);
    juce::AudioBuffer<float> block(channels, blockSize);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample(c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    return block;
}

// Seconds of audio processed per second of CPU, as the counter "realtime_factor".
inline void reportRealTimeFactor(benchmark::State& state, double sampleRate)
{
    const auto audioSeconds = (double)state.iterations() * blockSize / sampleRate;
    state.counters["realtime_factor"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
} // namespace BenchmarkSignals
