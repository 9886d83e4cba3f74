#pragma once

#include "BlockParameters.h"
#include "DelayLoopKernels.h"
#include "LoopFilter.h"
#include "VectorArch.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// The cross-fed delay loop that makes echoes alternate between left and right: each side's delayed sample is
// mixed with its balance-weighted input, half-blended with the loop filter, and fed into the other side's
// line. The output is seven times the blend.
class PingPongDelay
{
public:
    // Sizes the lines for five seconds at the rate prepared for, and resets. Only channels 0 and 1 have
    // lines.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Clears the lines and the loop filter.
    void reset() noexcept;

    // The block's balance, delay, feedback and mix, and the loop filter's sweep.
    void setParameters(const BlockParameters& p) noexcept;

    // Replaces left and right in place by the loop's output. right is null for a mono block: the loop then
    // takes a copy of the left channel as its right input and left receives the mean of the two outputs.
    void process(float* left, float* right, int numSamples) noexcept;

    int getDelayLength() const noexcept { return delayLength; }
    int getDelayWritePos() const noexcept { return delayWritePos; }

private:
    // The loop is worked through in runs of at most this many samples, each step over the whole run.
    static constexpr int runLength = 1024;
    static constexpr int paddedRunLength = (runLength + delayLoopKernels::widestBatch - 1) /
                                           delayLoopKernels::widestBatch * delayLoopKernels::widestBatch;

    bool processRun(float* left, float* right, int numSamples) noexcept;

    juce::AudioBuffer<float> delayLine;
    int delayLength = 0;
    int delayWritePos = 0;
    double sampleRate = 44100.0;
    float delaySamples = 0.0f;
    delayLoopKernels::Weights weights{0.5f, 0.5f, 0.5f, 0.7f};
    VectorArch arch = VectorArch::sse2;

    LoopFilter loopFilter;

    // A run's samples between the steps.
    alignas(delayLoopKernels::batchAlignment) std::array<float, paddedRunLength> runLeft{};
    alignas(delayLoopKernels::batchAlignment) std::array<float, paddedRunLength> runRight{};
    alignas(delayLoopKernels::batchAlignment) std::array<float, paddedRunLength> wetLeft{};
    alignas(delayLoopKernels::batchAlignment) std::array<float, paddedRunLength> wetRight{};
    alignas(delayLoopKernels::batchAlignment) std::array<float, paddedRunLength> filteredLeft{};
    alignas(delayLoopKernels::batchAlignment) std::array<float, paddedRunLength> filteredRight{};
};
