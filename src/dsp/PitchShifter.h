#pragma once

#include "FrameTransform.h"
#include "PitchFrame.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Transposes each channel by whole semitones: a phase vocoder that every 64 samples analyses the last 512
// input samples, advances each bin's phase by the pitch ratio, transforms back, stretches the frame by the
// inverse ratio and overlap-adds it into an output ring. Channel 0 follows the left pitch, every further
// channel the right pitch. The stage delays the signal by 512 samples.
class PitchShifter
{
public:
    static constexpr int fftSize = 512;
    static constexpr int overlap = 8;
    static constexpr int hopSize = fftSize / overlap;
    static constexpr int bins = FrameTransform::bins;
    // A frame stretched by the lowest ratio (one half, an octave down): the longest frame the ring must hold.
    static constexpr int outputRingLength = fftSize * 2;
    static constexpr float lowestPitch = -12.0f;
    static constexpr float highestPitch = 12.0f;
    static_assert(fftSize == FrameTransform::size, "a frame is one transform");

    // Sizes the stage for spec.numChannels channels, clears it and sets both pitches to 0.
    void prepare(const juce::dsp::ProcessSpec& spec);
    // Fixes the shift for each side from its pitch in semitones (clamped to an octave either way), for the
    // blocks processed from now on.
    void setPitches(float pitchLeft, float pitchRight) noexcept;
    // Shifts the context's channels (at most those prepared). A bypassed context is left as it is and only
    // rewinds the positions.
    void process(const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    // Clears the rings and the phases and rewinds the positions, as prepare leaves them.
    void reset() noexcept;
    // Rewinds the ring positions; what the rings hold stays.
    void rewind() noexcept;

    // A symmetric Hann window of n points (both ends 0).
    static void fillHannWindow(float* w, int n);

    int getInputWritePos() const noexcept { return inputWritePos; }
    int getOutputWritePos() const noexcept { return outputWritePos; }
    int getOutputReadPos() const noexcept { return outputReadPos; }
    int getSamplesSinceFrame() const noexcept { return samplesSinceFrame; }

private:
    static constexpr int paddedBins = FrameTransform::paddedBins;
    // Room for a vector of eight past the end of the ring, the frame and the stretch tables.
    static constexpr int vectorRoom = 8;
    static constexpr int stretchRoom = outputRingLength + vectorRoom;
    static constexpr int stretchBlocks = stretchRoom / PitchFrameJob::stretchBlock;

    // What one side's pitch makes of a frame. The stretch tables depend only on the resampled length, so
    // they are rebuilt only when the pitch changes.
    struct Shift
    {
        // The pitch last set; not a number after prepare, so that the first one is always taken.
        float pitch = 0.0f;
        // The pitch's frequency ratio, rounded so that it moves a hop by a whole number of samples.
        float ratio = 0.0f;
        // The ratio times 64.
        int hopRatio = 0;
        int length = 0;
        // Per block of the stretched frame's outputs (PitchFrameJob::stretchBlock), where its even and its
        // odd samples start; per output sample, its lane in either (two numbers) and the weights of its even
        // and its odd sample: their shares of the interpolation times the square root of its synthesis
        // window, with the gain that makes the overlapping frames sum to the input.
        std::vector<int> evenStart, oddStart;
        std::vector<std::uint16_t> lanes;
        std::vector<float> evenWeight, oddWeight;
    };

    // One channel's rings and phases.
    struct Channel
    {
        // The input ring, its even positions then its odd ones.
        alignas(64) float input[fftSize] = {};
        alignas(64) float outputRing[outputRingLength + vectorRoom] = {};
        alignas(64) float lastPhase[paddedBins] = {};
        alignas(64) float outputSixtyFourths[paddedBins] = {};
        alignas(64) float outputOffset[paddedBins] = {};
        // The ratio of the channel's last frame.
        float lastRatio = 1.0f;
    };

    struct Positions
    {
        int input, outputWrite, outputRead, sinceFrame;
    };

    void setShift(Shift& shift, float pitch) noexcept;
    PitchFrameJob frameJob(Channel& channel, const Shift& shift, int oldestInput, int writePos) noexcept;
    // Runs one channel through the block from the given positions; returns where they end.
    Positions processChannel(Channel& channel, const Shift& shift, float* samples, int numSamples,
                             Positions at) noexcept;

    FrameTransform transform;
    void (*runFrame)(const PitchFrameJob&) noexcept = nullptr;

    std::vector<Channel> channels;
    int inputWritePos = 0;
    int outputWritePos = hopSize;
    int outputReadPos = 0;
    int samplesSinceFrame = 0;

    alignas(64) float windowEven[fftSize / 2] = {};
    alignas(64) float windowOdd[fftSize / 2] = {};
    float windowGain = 0.0f;
    // Each bin's expected phase advance over one hop, 2 pi k/8, as an angle in [-pi, pi], and the whole turns
    // taken off it: at its full size of several hundred radians in float, the advance would be rounded to
    // drift by whole radians within minutes.
    alignas(64) float expectedAdvance[paddedBins] = {};
    alignas(64) float expectedAdvanceTurns[paddedBins] = {};
    alignas(64) float frame[fftSize + vectorRoom] = {};
    alignas(64) float spectrumRe[paddedBins] = {};
    alignas(64) float spectrumIm[paddedBins] = {};

    Shift leftShift;
    Shift rightShift;
};
