#include "LoopFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Attack and release of the envelope, in seconds: the centre rises with the level over a couple of seconds
// and then stays up for minutes.
constexpr float risingTime = 2.0f;
constexpr float fallingTime = 300.0f;

constexpr float flushBelow = 1.0e-8f;

// The one-pole smoothing factor for a time constant in seconds.
float envelopeCoefficient(float timeConstant, float inverseSampleRate)
{
    if (timeConstant == 0.0f)
        return 0.0f;
    constexpr float inverseE = 0.36787945f;
    return std::pow(inverseE, inverseSampleRate / timeConstant);
}

// The left and the right side in the first two lanes.
using SidePair = xsimd::batch<float, Sse2>;

// The pair of values a sample's coefficient array holds for the two sides, in the first two lanes.
SidePair pairAt(const float* pairs, int sample) noexcept
{
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pairs + 2 * sample)));
}

struct PairState
{
    SidePair feedback, inputTerm, earlierState2, state2;
};

// y = b0 x + state1, state1 = b1 x - a1 y + state2 and state2 = b2 x - a2 y of the sample before, with b1 = 0
// and b2 = -b0 as every design has them; b1 x still enters the sum, so that a non-finite input spreads as it
// would through the general step. b1 x, the input's own product and the older state2 are summed before the
// feedback is taken off: b1 x is 0 or not finite, so that order gives the same output as any other, and all
// but the feedback is known a sample ahead. Whether y is flushed is decided beside the products that carry
// it on rather than before them.
template <typename T> T filterStep(PairState& s, T x, T b0, T a1, T a2) noexcept
{
    const T b0x = b0 * x;
    const T sum = ((b0x + s.inputTerm) + s.earlierState2) - s.feedback;
    const auto kept = xsimd::abs(sum) > T(flushBelow);
    const T zero(0.0f);
    s.feedback = xsimd::select(kept, a1 * sum, zero);
    s.inputTerm = zero * x;
    s.earlierState2 = s.state2;
    s.state2 = -b0x - xsimd::select(kept, a2 * sum, zero);
    return xsimd::select(kept, sum, zero);
}

juce::IIRCoefficients coefficientsOf(float b0, float a1, float a2) noexcept
{
    juce::IIRCoefficients design;
    design.coefficients[0] = b0;
    design.coefficients[1] = 0.0f;
    design.coefficients[2] = -b0;
    design.coefficients[3] = a1;
    design.coefficients[4] = a2;
    return design;
}
} // namespace

void LoopFilter::prepare(const juce::dsp::ProcessSpec& spec)
{
    jassert(spec.sampleRate > 0.0);
    sampleRate = spec.sampleRate;
    inverseSampleRate = 1.0f / (float)sampleRate;
    risingCoefficient = envelopeCoefficient(risingTime, inverseSampleRate);
    fallingCoefficient = envelopeCoefficient(fallingTime, inverseSampleRate);
    arch = chosenVectorArch();
    reset();
}

void LoopFilter::reset() noexcept
{
    filters.fill({});
    envelope = 0.0f;
    lfoPhase = 0.0f;
    centre = 0.0f;
    lastB0 = lastA1 = lastA2 = 0.0f;
}

juce::IIRCoefficients LoopFilter::designFor(float centreHz) const noexcept
{
    const auto design = loopFilterDesign::bandPassAround((double)centreHz / sampleRate);
    return coefficientsOf((float)design.b0, (float)design.a1, (float)design.a2);
}

juce::IIRCoefficients LoopFilter::getCoefficients() const noexcept
{
    return coefficientsOf(lastB0, lastA1, lastA2);
}

void LoopFilter::process(const float* left, const float* right, float* filteredLeft, float* filteredRight,
                         int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    int length = std::min(chunkLength, numSamples);
    int current = 0;
    follow(chunks[0], left, length);
    design(chunks[0], length);
    for (int start = 0; start < numSamples;)
    {
        const int next = start + length;
        const int nextLength = std::min(chunkLength, numSamples - next);
        auto& nextChunk = chunks[(size_t)(1 - current)];
        shareLevels(nextChunk, left + next, nextLength);
        filterWhileFollowing(chunks[(size_t)current], left + start, right + start, filteredLeft + start,
                             filteredRight + start, length, nextChunk, nextLength);
        if (nextLength <= 0)
        {
            keepLastOf(chunks[(size_t)current], length);
            break;
        }
        design(nextChunk, nextLength);
        start = next;
        length = nextLength;
        current = 1 - current;
    }
}

void LoopFilter::design(Chunk& chunk, int numSamples) noexcept
{
    const int padded = (numSamples + loopFilterDesign::widestGroup - 1) / loopFilterDesign::widestGroup *
                       loopFilterDesign::widestGroup;
    loopFilterDesign::Run run{};
    run.phase = chunk.phase.data();
    run.envelope = chunk.envelope.data();
    run.oscillators = scratch.oscillators.data();
    run.centres = scratch.centres.data();
    run.centreTurns = scratch.centreTurns.data();
    run.cosines = scratch.cosines.data();
    run.edgeSines = scratch.edgeSines.data();
    run.edgeCosines = scratch.edgeCosines.data();
    run.b0Pairs = chunk.b0Pairs.data();
    run.a1Pairs = chunk.a1Pairs.data();
    run.a2Pairs = chunk.a2Pairs.data();
    run.paddedLength = padded;
    run.lfo = (double)lfo;
    run.inverseSampleRate = 1.0 / sampleRate;
    if (arch == VectorArch::avx2)
        loopFilterDesign::designRun<Avx2>(run);
    else
        loopFilterDesign::designRun<Sse2>(run);
}

// The last chunk's design is the last made, so its centres are still in the design's own values.
void LoopFilter::keepLastOf(const Chunk& chunk, int numSamples) noexcept
{
    const auto last = (size_t)numSamples - 1;
    centre = (float)scratch.centres[last];
    lastB0 = chunk.b0Pairs[2 * last];
    lastA1 = chunk.a1Pairs[2 * last];
    lastA2 = chunk.a2Pairs[2 * last];
}

void LoopFilter::follow(Chunk& chunk, const float* left, int numSamples) noexcept
{
    shareLevels(chunk, left, numSamples);
    filterWhileFollowing(chunk, nullptr, nullptr, nullptr, nullptr, 0, chunk, numSamples);
}

// The level's part in each of the envelope's two candidate steps, taken ahead of the steps themselves so
// that the serial loop has only the envelope's own products to take.
void LoopFilter::shareLevels(Chunk& chunk, const float* left, int numSamples) const noexcept
{
    using Levels = xsimd::batch<float, Sse2>;
    constexpr int width = (int)Levels::size;
    const float risingShare = 1.0f - risingCoefficient;
    const float fallingShare = 1.0f - fallingCoefficient;
    int i = 0;
    for (; i + width <= numSamples; i += width)
    {
        const auto level = xsimd::abs(Levels::load_unaligned(left + i));
        (Levels(risingShare) * level).store_aligned(chunk.risingPart.data() + i);
        (Levels(fallingShare) * level).store_aligned(chunk.fallingPart.data() + i);
    }
    for (; i < numSamples; ++i)
    {
        const float level = std::abs(left[i]);
        chunk.risingPart[(size_t)i] = risingShare * level;
        chunk.fallingPart[(size_t)i] = fallingShare * level;
    }
}

// The envelope moves towards the level, fast when the level is above it and slowly otherwise. Of the two
// candidate steps, the faster one is the larger when the level is above the envelope and the smaller when
// it is below: the larger of the two is the step to take, with no branch on a noisy signal's level.
void LoopFilter::filterWhileFollowing(const Chunk& chunk, const float* left, const float* right,
                                      float* filteredLeft, float* filteredRight, int numSamples, Chunk& next,
                                      int nextLength) noexcept
{
    const float step = frequency * inverseSampleRate;
    const float rising = risingCoefficient;
    const float falling = fallingCoefficient;
    float e = envelope;
    float phase = lfoPhase;
    const auto followAt = [&](int i)
    {
        const auto at = (size_t)i;
        e = std::max(rising * e + next.risingPart[at], falling * e + next.fallingPart[at]);
        next.envelope[(size_t)i] = e;
        next.phase[(size_t)i] = phase;
        phase += step;
        if (phase >= 1.0f)
            phase -= 1.0f;
    };

    const auto& l = filters[0];
    const auto& r = filters[1];
    PairState state{
        SidePair({l.feedback, r.feedback, 0.0f, 0.0f}), SidePair({l.inputTerm, r.inputTerm, 0.0f, 0.0f}),
        SidePair({l.earlierState2, r.earlierState2, 0.0f, 0.0f}), SidePair({l.state2, r.state2, 0.0f, 0.0f})};
    const auto filterAt = [&](int i)
    {
        const SidePair x = _mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i));
        const auto y = filterStep(state, x, pairAt(chunk.b0Pairs.data(), i), pairAt(chunk.a1Pairs.data(), i),
                                  pairAt(chunk.a2Pairs.data(), i));
        filteredLeft[i] = y.get(0);
        filteredRight[i] = y.get(1);
    };

    const int both = std::min(numSamples, std::max(nextLength, 0));
    int i = 0;
    for (; i < both; ++i)
    {
        filterAt(i);
        followAt(i);
    }
    for (int j = i; j < numSamples; ++j)
        filterAt(j);
    for (int j = i; j < nextLength; ++j)
        followAt(j);

    for (size_t side = 0; side < filters.size(); ++side)
        filters[side] = {state.feedback.get(side), state.inputTerm.get(side), state.earlierState2.get(side),
                         state.state2.get(side)};
    envelope = e;
    lfoPhase = phase;
}
