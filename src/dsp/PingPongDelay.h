#pragma once

#include "BlockParameters.h"
#include "LoopFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// The cross-fed delay loop that makes echoes alternate between left and right: each side's delayed sample is
// mixed with its balance-weighted input, half-blended with the loop filter, and fed into the other side's
// line. The output is seven times the blend.
class PingPongDelay
{
public:
    // The longest stretch of a mono block handled in one go; longer blocks are worked through in pieces.
    static constexpr int monoChunkLength = 1024;
    // The output is this many times the blend, and the blend takes this share of the loop filter's output
    // (the rest is the unfiltered sample).
    static constexpr float outputGain = 7.0f;
    static constexpr float filterBlend = 0.5f;

    void prepareDelayLoop(double sampleRate, int numChannels);

    // Replaces left and right in place by the loop's output. right is null for a mono block: the loop then
    // takes a copy of the left channel as its right input and left receives the mean of the two outputs.
    void runDelayLoop(float* left, float* right, int numSamples, const BlockParameters& p);

    int getDelayLength() const noexcept { return delayLength; }
    int getDelayWritePos() const noexcept { return delayWritePos; }

private:
    // The loop is worked through in runs of at most this many samples.
    static constexpr int runLength = LoopFilter::maxBlockLength;

    void runStereoLoop(float* left, float* right, int numSamples, const BlockParameters& p);
    // A run whose reads all lie outside what the run itself writes, taken stage by stage. Returns false,
    // having changed nothing, for any other run.
    bool runWholeRun(float* left, float* right, int numSamples, const BlockParameters& p) noexcept;
    bool locateReads(int numSamples, float delaySamples) noexcept;
    void mixReads(const float* left, const float* right, int numSamples, const BlockParameters& p) noexcept;
    void writeBack(float* left, float* right, int numSamples, const BlockParameters& p) noexcept;
    void runSampleBySample(float* left, float* right, int numSamples, const BlockParameters& p);

    juce::AudioBuffer<float> delayLine;
    int delayLength = 1;
    int delayWritePos = 0;
    double sampleRate = 44100.0;

    LoopFilter loopFilter;
    std::vector<float> monoRight;

    // A run's per-sample values between the stages.
    std::array<int, runLength> readIndexAt{};
    std::array<float, runLength> readFractionAt{};
    std::array<float, runLength> wetLeftAt{};
    std::array<float, runLength> wetRightAt{};
    std::array<float, runLength> filteredLeftAt{};
    std::array<float, runLength> filteredRightAt{};
};
