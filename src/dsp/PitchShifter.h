#pragma once

#include "FrameTransform.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// Transposes each channel by whole semitones: a phase vocoder that every 64 samples analyses the last 512
// input samples, advances each bin's phase by the pitch ratio, transforms back, stretches the frame by the
// inverse ratio and overlap-adds it into an output ring. Channel 0 follows the left pitch, every further
// channel the right pitch. The stage delays the signal by 512 samples.
class PitchShifter
{
public:
    static constexpr int fftOrder = 9;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int overlap = 8;
    static constexpr int hopSize = fftSize / overlap;
    static constexpr int bins = FrameTransform::bins;
    // A frame stretched by the lowest ratio (one half, an octave down): the longest frame the ring must hold.
    static constexpr int outputRingLength = fftSize * 2;
    static constexpr float lowestPitch = -12.0f;
    static constexpr float highestPitch = 12.0f;

    void preparePitchShifter(int numChannels);

    // Fixes the block's shift for each side from its pitch in semitones (clamped to an octave either way).
    void beginPitchBlock(float pitchLeft, float pitchRight);
    void runPitchShifter(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
    // Rewinds the ring positions (a bypassed block); what the rings hold stays.
    void resetPitchPositions();
    // Ends the block's shift: until the next beginPitchBlock, frames add nothing to the output.
    void endPitchBlock();

    // A symmetric Hann window of n points (both ends 0).
    static void fillHannWindow(float* w, int n);
    // The angle congruent to phase in [-pi, pi).
    static float wrapPhase(float phase);

    int getInputWritePos() const noexcept { return inputWritePos; }
    int getOutputWritePos() const noexcept { return outputWritePos; }
    int getOutputReadPos() const noexcept { return outputReadPos; }
    int getSamplesSinceFrame() const noexcept { return samplesSinceFrame; }

private:
    // What one side's pitch makes of a frame for the current block. The stretch tables depend only on the
    // resampled length, so they are rebuilt only when the pitch changes.
    struct ChannelShift
    {
        // The pitch's frequency ratio, rounded so that it moves a hop by a whole number of samples.
        float shiftRatio = 1.0f;
        // Per bin, the turn its expected advance makes when scaled by shiftRatio.
        std::array<float, bins> expectedTurn{};
        int resampledLength = 0;
        int tabulatedLength = 0;
        // Per output sample of the stretched frame: the square root of its synthesis window, and where it
        // reads the frame (the sample below and the fraction towards the next).
        std::vector<float> synthesisWindowRoot;
        std::vector<int> sourceIndex;
        std::vector<float> sourceFraction;
    };

    static void beginChannelShift(ChannelShift& shift, float pitch);
    static void fillExpectedTurns(ChannelShift& shift, int hopRatio);
    const ChannelShift& shiftFor(int channel) const noexcept { return channel == 0 ? leftShift : rightShift; }
    void runFrame(int channel, int oldestInput, int writePos, const ChannelShift& shift);
    void advancePhases(int channel, const ChannelShift& shift) noexcept;

    FrameTransform transform;

    juce::AudioBuffer<float> inputFifo;
    int inputWritePos = 0;
    juce::AudioBuffer<float> outputFifo;
    int outputWritePos = hopSize;
    int outputReadPos = 0;
    int samplesSinceFrame = 0;

    std::array<float, fftSize> analysisWindow{};
    std::array<float, fftSize> analysisWindowRoot{};
    float windowGain = 0.0f;
    // Each bin's expected phase advance over one hop, as an angle in [-pi, pi). The advance itself is 2 pi
    // k/8 radians, several hundred for the upper bins: accumulated at that size in float, the rounding of
    // every frame would add up to a drift of whole radians within minutes and a held tone would fade and
    // return.
    std::array<float, bins> expectedAdvance{};
    // The frame in time, with one spare entry past the end repeating the first sample for the stretch's
    // interpolation, and its spectrum. A real frame's spectrum is fixed by its lower 257 bins, the rest
    // being their mirrored conjugates, so only those are analysed and shifted.
    std::array<float, fftSize + 1> frame{};
    std::array<float, bins> spectrumRe{};
    std::array<float, bins> spectrumIm{};
    std::array<float, bins> magnitudes{};
    std::array<float, bins> phases{};
    juce::AudioBuffer<float> lastAnalysisPhase;
    juce::AudioBuffer<float> synthesisPhase;

    ChannelShift leftShift;
    ChannelShift rightShift;
    std::vector<float> resampledFrame;
    // Whether the processor has AVX2, for the stretch.
    bool avx2Available = false;
};
