#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The band-pass pair inside the delay loop, one filter for each side. Its centre moves with every sample:
// a sine LFO and an envelope of the left side, blended by `lfo`, sweep it between 200 Hz and 1.3 kHz
// (further up for envelopes above 1), with a bandwidth of a tenth of the centre.
class LoopFilter
{
public:
    struct Output
    {
        float left;
        float right;
    };

    // Clears the filters, the envelopes and the LFO, and fixes the rates they run at.
    void prepareLoopFilters(double sampleRate);

    // Designs a constant-peak band-pass around centreHz (0 dB there, nothing at DC and at half the sample
    // rate) and gives the same coefficients to both filters.
    void designLoopFilter(float centreHz);

    // One sample of each side: advances the envelopes and the LFO, redesigns the filters for the new centre
    // and filters the two samples. lfo blends the centre's movement from the LFO (0) to the envelope (1);
    // frequency is the LFO rate in hertz.
    Output processLoopFilters(float left, float right, float lfo, float frequency);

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

    void followEnvelope(float& envelope, float sample) const noexcept;
    float filterSample(FilterState& filter, float sample) const noexcept;

    juce::IIRCoefficients design;
    std::array<FilterState, 2> loopFilters{};
    std::array<float, 2> envelopes{};
    float lfoPhase = 0.0f; // cycles, in [0, 1)
    float centre = 0.0f;   // hertz, as last designed

    double sampleRate = 44100.0;
    double radiansPerHertz = juce::MathConstants<double>::twoPi / 44100.0;
    float inverseSampleRate = 1.0f / 44100.0f;
    float risingCoefficient = 0.0f;
    float fallingCoefficient = 0.0f;
};
