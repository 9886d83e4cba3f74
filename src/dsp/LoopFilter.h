#pragma once

#include "LoopFilterDesign.h"
#include "VectorArch.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// The band-pass pair inside the delay loop, one filter for each side. Its centre moves with every sample:
// a sine LFO and an envelope of the left side, blended by `lfo`, sweep it between 200 Hz and 1.3 kHz
// (further up for envelopes above 1), with a bandwidth of a tenth of the centre.
class LoopFilter
{
public:
    // Fixes the rates the envelope and the LFO run at, and resets.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Clears the filters, the envelope and the LFO.
    void reset() noexcept;

    // How far the centre follows the left envelope: from the LFO alone (0) to the envelope alone (1).
    void setLfo(float blend) noexcept { lfo = blend; }
    // The LFO rate in hertz.
    void setFrequency(float hertz) noexcept { frequency = hertz; }

    // Filters numSamples pairs, each with the design for its own centre: the envelope and the LFO advance a
    // sample, the centre is recomputed and both filters take the new design. The outputs may be the inputs.
    void process(const float* left, const float* right, float* filteredLeft, float* filteredRight,
                 int numSamples) noexcept;

    // The design both filters take for a centre, as process makes it.
    juce::IIRCoefficients designFor(float centreHz) const noexcept;

    // The design and the centre of the last sample processed (an empty design and 0 after a reset).
    juce::IIRCoefficients getCoefficients() const noexcept;
    float getCentre() const noexcept { return centre; }

private:
    // The most samples taken stage by stage at once: the envelope and the LFO phase, then the designs side
    // by side, then the two filters. Only the first and the last stage carry from one sample to the next,
    // and the first stage of the next chunk runs in the same loop as the last stage of this one, so that
    // their two chains of dependent steps run side by side. A block's first chunk is followed and its last
    // filtered alone, so short chunks leave less of either chain without the other; the designs of a chunk
    // still give enough batches to run side by side.
    static constexpr int chunkLength = 32;
    static_assert(chunkLength % loopFilterDesign::widestGroup == 0);

    // One second-order section's state; both share the design. The step is the framework's IIR filter
    // step (transposed direct form II, outputs within 1e-8 of zero flushed to zero), taken inline because
    // the design changes every sample and the framework's filter locks on every change. Its sums are
    // grouped so that an output waits on the one before only for a product and a subtraction, and on the
    // one before that only for a product and two sums, which is why the state is kept as the pieces of the
    // framework's two state values.
    struct FilterState
    {
        float feedback = 0.0f;      // a1 y of the last sample
        float inputTerm = 0.0f;     // b1 x of the last sample: 0 unless x was not finite
        float earlierState2 = 0.0f; // state2 of the sample before the last
        float state2 = 0.0f;        // state2 of the last sample: -b0 x - a2 y
    };

    // A chunk's per-sample values between the stages.
    struct Chunk
    {
        alignas(loopFilterDesign::batchAlignment) std::array<float, chunkLength> risingPart{};
        alignas(loopFilterDesign::batchAlignment) std::array<float, chunkLength> fallingPart{};
        alignas(loopFilterDesign::batchAlignment) std::array<float, chunkLength> phase{};
        alignas(loopFilterDesign::batchAlignment) std::array<float, chunkLength> envelope{};
        alignas(loopFilterDesign::batchAlignment) std::array<float, 2 * chunkLength> b0Pairs{};
        alignas(loopFilterDesign::batchAlignment) std::array<float, 2 * chunkLength> a1Pairs{};
        alignas(loopFilterDesign::batchAlignment) std::array<float, 2 * chunkLength> a2Pairs{};
    };

    // The design pass's own values on the way to the coefficients.
    struct DesignScratch
    {
        alignas(loopFilterDesign::batchAlignment) std::array<double, chunkLength> oscillators{};
        alignas(loopFilterDesign::batchAlignment) std::array<double, chunkLength> centres{};
        alignas(loopFilterDesign::batchAlignment) std::array<double, chunkLength> centreTurns{};
        alignas(loopFilterDesign::batchAlignment) std::array<double, chunkLength> cosines{};
        alignas(loopFilterDesign::batchAlignment) std::array<double, chunkLength> edgeSines{};
        alignas(loopFilterDesign::batchAlignment) std::array<double, chunkLength> edgeCosines{};
    };

    void follow(Chunk& chunk, const float* left, int numSamples) noexcept;
    void shareLevels(Chunk& chunk, const float* left, int numSamples) const noexcept;
    void design(Chunk& chunk, int numSamples) noexcept;
    void filterWhileFollowing(const Chunk& chunk, const float* left, const float* right, float* filteredLeft,
                              float* filteredRight, int numSamples, Chunk& next, int nextLength) noexcept;
    void keepLastOf(const Chunk& chunk, int numSamples) noexcept;

    std::array<FilterState, 2> filters{};
    // Only the left side's envelope moves the centre, so only it is followed.
    float envelope = 0.0f;
    float lfoPhase = 0.0f; // cycles, in [0, 1)
    float centre = 0.0f;   // hertz, of the last sample
    float lastB0 = 0.0f, lastA1 = 0.0f, lastA2 = 0.0f;

    float lfo = 0.0f;
    float frequency = 0.0f;

    double sampleRate = 44100.0;
    float inverseSampleRate = 1.0f / 44100.0f;
    float risingCoefficient = 0.0f;
    float fallingCoefficient = 0.0f;
    VectorArch arch = VectorArch::sse2;

    std::array<Chunk, 2> chunks{};
    DesignScratch scratch;
};
