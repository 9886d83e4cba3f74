#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The band-pass pair inside the delay loop, one filter for each side. Its centre moves with every sample:
// a sine LFO and an envelope of the left side, blended by `lfo`, sweep it between 200 Hz and 1.3 kHz
// (further up for envelopes above 1), with a bandwidth of a tenth of the centre.
class LoopFilter
{
public:
    // The most samples processLoopFilterBlock takes in one call.
    static constexpr int maxBlockLength = 256;

    struct Output
    {
        float left;
        float right;
    };

    // Clears the filters, the envelope and the LFO, and fixes the rates they run at.
    void prepareLoopFilters(double sampleRate);

    // Designs a constant-peak band-pass around centreHz (0 dB there, nothing at DC and at half the sample
    // rate) and gives the same coefficients to both filters.
    void designLoopFilter(float centreHz);

    // One sample of each side: advances the envelope and the LFO, redesigns the filters for the new centre
    // and filters the two samples. lfo blends the centre's movement from the LFO (0) to the envelope (1);
    // frequency is the LFO rate in hertz.
    Output processLoopFilters(float left, float right, float lfo, float frequency);

    // processLoopFilters on each of numSamples pairs in turn (at most maxBlockLength), with the same results
    // to the bit, taken stage by stage over the whole run: the envelope and the LFO phase, then every
    // sample's centre and design side by side, then the two filters. Only the first and the last stage carry
    // from one sample to the next.
    void processLoopFilterBlock(const float* left, const float* right, float* filteredLeft,
                                float* filteredRight, int numSamples, float lfo, float frequency) noexcept;

    juce::IIRCoefficients getCoefficients() const noexcept { return design; }
    float getCentre() const noexcept { return centre; }

private:
    // One second-order section's state; both share the design. The step is the framework's IIR filter
    // step (transposed direct form II, outputs within 1e-8 of zero flushed to zero), taken inline because
    // the design changes every sample and the framework's filter locks on every change.
    struct FilterState
    {
        float state1 = 0.0f;
        float state2 = 0.0f;
    };

    float followEnvelope(float envelope, float sample) const noexcept;
    float centreFor(float oscillator, float envelope, float lfo) const noexcept;
    float filterSample(FilterState& filter, float sample) const noexcept;
    static float filterStep(FilterState& filter, float sample, float b0, float a1, float a2) noexcept;

    void followEnvelopeAndLfo(const float* left, int numSamples, float frequency) noexcept;
    void designBlock(int numSamples, float lfo) noexcept;
    void runFilters(const float* left, const float* right, float* filteredLeft, float* filteredRight,
                    int numSamples) noexcept;

    juce::IIRCoefficients design;
    std::array<FilterState, 2> loopFilters{};
    // Only the left side's envelope moves the centre, so only it is followed.
    float envelope = 0.0f;
    float lfoPhase = 0.0f; // cycles, in [0, 1)
    float centre = 0.0f;   // hertz, as last designed

    double sampleRate = 44100.0;
    double radiansPerHertz = juce::MathConstants<double>::twoPi / 44100.0;
    float inverseSampleRate = 1.0f / 44100.0f;
    float risingCoefficient = 0.0f;
    float fallingCoefficient = 0.0f;
    bool vectorSineMatchesLibrary = false;
    bool wideDesign = false;

    // A block's per-sample values between the stages.
    std::array<float, maxBlockLength> envelopeAt{};
    std::array<float, maxBlockLength> phaseAt{};
    std::array<float, maxBlockLength> b0At{};
    std::array<float, maxBlockLength> a1At{};
    std::array<float, maxBlockLength> a2At{};
};
