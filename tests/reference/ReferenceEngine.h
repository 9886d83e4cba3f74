#pragma once

// What the signal engine means, written as plainly as it can be: the pitch shifter, the ping-pong delay loop
// and its loop filter, each operation in its order, in scalar float (the filter design in double), with the
// framework's own transform. Nothing here is fast; the plug-in's engine is judged against it.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

// The sound parameters for a block, in their own units.
struct ReferenceSettings
{
    float pitchLeft = 0.0f;  // semitones, channel 0
    float pitchRight = 0.0f; // semitones, every further channel
    float balance = 0.5f;
    float delay = 0.6f; // seconds
    float feedback = 0.0f;
    float mix = 0.5f;
    float lfo = 0.0f;
    float frequency = 0.0f; // hertz
};

class ReferenceEngine
{
public:
    void prepare(double sampleRate, int numChannels);
    // Pitch-shifts every channel in place, then runs the delay loop on channels 0 and 1 (on channel 0 alone
    // for a mono block).
    void process(juce::AudioBuffer<float>& block, const ReferenceSettings& settings);

private:
    static constexpr int fftSize = 512;
    static constexpr int hopSize = 64;
    static constexpr int bins = fftSize / 2 + 1;
    static constexpr int outputRingLength = 1024;

    // What one side's pitch makes of its frames for a block.
    struct Shift
    {
        float ratio = 1.0f;
        int hopRatio = hopSize; // ratio x hopSize, a whole number
        int resampledLength = fftSize;
        std::vector<float> synthesisWindow;
    };

    static void fillHannWindow(std::vector<float>& w, int n);
    static float wrapPhase(float phase);
    static Shift shiftFor(float semitones);

    void shiftPitch(juce::AudioBuffer<float>& block, const ReferenceSettings& settings);
    void runFrame(int channel, int oldestInput, int writePos, const Shift& shift);
    void runDelayLoop(float* left, float* right, int numSamples, const ReferenceSettings& settings);
    std::pair<float, float> processLoopFilters(float left, float right, const ReferenceSettings& settings);

    double sampleRate = 44100.0;
    int numChannels = 0;

    // The pitch shifter.
    std::unique_ptr<juce::dsp::FFT> transform;
    std::vector<std::vector<float>> inputFifo, outputFifo;
    int inputWritePos = 0, outputWritePos = hopSize, outputReadPos = 0, samplesSinceFrame = 0;
    std::vector<float> analysisWindow;
    float windowGain = 0.0f;
    std::vector<std::complex<float>> timeBuffer, spectrumBuffer;
    std::vector<std::vector<float>> lastAnalysisPhase, synthesisPhase;
    std::vector<float> resampledFrame;

    // The delay loop.
    std::vector<std::vector<float>> delayLine;
    int delayLength = 1, delayWritePos = 0;
    std::vector<float> monoRight;

    // The loop filter: one state pair per side, one design for both.
    struct FilterState
    {
        float state1 = 0.0f, state2 = 0.0f;
    };
    FilterState leftFilter, rightFilter;
    float envelope = 0.0f; // of the left side
    float lfoPhase = 0.0f; // cycles
    float inverseSampleRate = 0.0f, risingCoefficient = 0.0f, fallingCoefficient = 0.0f;
};
