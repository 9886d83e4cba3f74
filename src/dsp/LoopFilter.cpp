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

struct PairState
{
    SidePair feedback, pending, nextState2;
};

// y = b0 x + state1, state1 = b1 x - a1 y + state2 and state2 = b2 x - a2 y of the sample before, with b1 = 0
// and b2 = -b0 as every design has them; b1 x still enters the sum, so that a non-finite input spreads as it
// would through the general step. Whether y is flushed is decided beside the products that carry it on
// rather than before them.
template <typename T> T filterStep(PairState& s, T x, T b0, T a1, T a2) noexcept
{
    const T sum = (b0 * x + s.pending) - s.feedback;
    const auto kept = xsimd::abs(sum) > T(flushBelow);
    const T zero(0.0f);
    s.feedback = xsimd::select(kept, a1 * sum, zero);
    s.pending = zero * x + s.nextState2;
    s.nextState2 = -b0 * x - xsimd::select(kept, a2 * sum, zero);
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
        filterWhileFollowing(chunks[(size_t)current], left + start, right + start, filteredLeft + start,
                             filteredRight + start, length, nextChunk, left + next, nextLength);
        keepLastOf(chunks[(size_t)current], length);
        if (nextLength <= 0)
            break;
        design(nextChunk, nextLength);
        start = next;
        length = nextLength;
        current = 1 - current;
    }
}

void LoopFilter::design(Chunk& chunk, int numSamples) noexcept
{
    const int padded = (numSamples + loopFilterDesign::widestBatch - 1) / loopFilterDesign::widestBatch *
                       loopFilterDesign::widestBatch;
    const loopFilterDesign::Run run{chunk.phase.data(),
                                    chunk.envelope.data(),
                                    chunk.centreTurns.data(),
                                    chunk.b0.data(),
                                    chunk.a1.data(),
                                    chunk.a2.data(),
                                    padded,
                                    (double)lfo,
                                    1.0 / sampleRate};
    if (arch == VectorArch::avx2)
        loopFilterDesign::designRun<Avx2>(run);
    else
        loopFilterDesign::designRun<Sse2>(run);
}

void LoopFilter::keepLastOf(const Chunk& chunk, int numSamples) noexcept
{
    const auto last = (size_t)numSamples - 1;
    centre = (float)loopFilterDesign::centreFor(chunk.phase[last], chunk.envelope[last], (double)lfo);
    lastB0 = (float)chunk.b0[last];
    lastA1 = (float)chunk.a1[last];
    lastA2 = (float)chunk.a2[last];
}

void LoopFilter::follow(Chunk& chunk, const float* left, int numSamples) noexcept
{
    filterWhileFollowing(chunk, nullptr, nullptr, nullptr, nullptr, 0, chunk, left, numSamples);
}

// The envelope moves towards the level, fast when the level is above it and slowly otherwise. Of the two
// candidate steps, the faster one is the larger when the level is above the envelope and the smaller when
// it is below: the larger of the two is the step to take, with no branch on a noisy signal's level.
void LoopFilter::filterWhileFollowing(const Chunk& chunk, const float* left, const float* right,
                                      float* filteredLeft, float* filteredRight, int numSamples, Chunk& next,
                                      const float* nextLeft, int nextLength) noexcept
{
    const float step = frequency * inverseSampleRate;
    const float risingShare = 1.0f - risingCoefficient;
    const float fallingShare = 1.0f - fallingCoefficient;
    float e = envelope;
    float phase = lfoPhase;
    const auto followAt = [&](int i)
    {
        const float level = std::abs(nextLeft[i]);
        e = std::max(risingCoefficient * e + risingShare * level,
                     fallingCoefficient * e + fallingShare * level);
        next.envelope[(size_t)i] = e;
        next.phase[(size_t)i] = phase;
        phase += step;
        if (phase >= 1.0f)
            phase -= 1.0f;
    };

    const auto& l = filters[0];
    const auto& r = filters[1];
    PairState state{SidePair({l.feedback, r.feedback, 0.0f, 0.0f}),
                    SidePair({l.pending, r.pending, 0.0f, 0.0f}),
                    SidePair({l.nextState2, r.nextState2, 0.0f, 0.0f})};
    const auto filterAt = [&](int i)
    {
        const auto at = (size_t)i;
        const SidePair x({left[i], right[i], 0.0f, 0.0f});
        const auto y = filterStep(state, x, SidePair((float)chunk.b0[at]), SidePair((float)chunk.a1[at]),
                                  SidePair((float)chunk.a2[at]));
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

    filters[0] = {state.feedback.get(0), state.pending.get(0), state.nextState2.get(0)};
    filters[1] = {state.feedback.get(1), state.pending.get(1), state.nextState2.get(1)};
    envelope = e;
    lfoPhase = phase;
}
