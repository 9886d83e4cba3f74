#include "LoopFilter.h"

#include "VectorSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Attack and release of the envelope, in seconds: the centre rises with the level over a couple of seconds
// and then stays up for minutes.
constexpr float risingTime = 2.0f;
constexpr float fallingTime = 300.0f;

constexpr float lowestCentre = 200.0f; // hertz
constexpr float centreRange = 1100.0f; // hertz, from the lowest centre to the top of the LFO sweep
constexpr float lfoRadiansPerCycle = 6.2831855f;
constexpr float flushBelow = 1.0e-8f;

constexpr double widestBandwidth = 0.99 * juce::MathConstants<double>::pi;

// The design's angles are small for every centre the sweep reaches (w0 below 0.2 up to 1.3 kHz at 44.1 kHz):
// there short Taylor series, summed pairwise so that the terms do not wait on each other, give the double-
// precision tangent and cosine to within a few units in the last place. The coefficients are stored as
// floats, so they come out the same. Larger angles (an envelope driven far above full scale) take the
// library's functions.
constexpr double seriesLimit = 0.5;
constexpr double tangentLimit = seriesLimit / 10.0;

double cosineSeries(double w)
{
    // 1 - w^2/2! + ... + w^12/12!: the first term left out is below 1e-15 of the result.
    const double w2 = w * w;
    const double w4 = w2 * w2;
    const double w8 = w4 * w4;
    const double low = (1.0 - 0.5 * w2) + w4 * (1.0 / 24.0 - (1.0 / 720.0) * w2);
    const double high = (1.0 / 40320.0 - (1.0 / 3628800.0) * w2) + (1.0 / 479001600.0) * w4;
    return low + w8 * high;
}

double tangentSeries(double x)
{
    // x + x^3/3 + ... + 1382 x^11/155925: the first term left out is below 1e-20 of the result.
    const double x2 = x * x;
    const double x4 = x2 * x2;
    const double x8 = x4 * x4;
    const double low = (1.0 + (1.0 / 3.0) * x2) + x4 * (2.0 / 15.0 + x2 * (17.0 / 315.0));
    const double high = 62.0 / 2835.0 + x2 * (1382.0 / 155925.0);
    return x * (low + x8 * high);
}

double cosine(double w)
{
    return std::abs(w) > seriesLimit ? std::cos(w) : cosineSeries(w);
}

double tangent(double x)
{
    return std::abs(x) > tangentLimit ? std::tan(x) : tangentSeries(x);
}

// The one-pole smoothing factor for a time constant in seconds.
float envelopeCoefficient(float timeConstant, float inverseSampleRate)
{
    if (timeConstant == 0.0f)
        return 0.0f;
    constexpr float inverseE = 0.36787945f;
    return std::pow(inverseE, inverseSampleRate / timeConstant);
}

float lfoOscillator(float sine)
{
    return 0.5f + 0.5f * sine;
}

// The design's vector kernel takes this many samples at a time.
constexpr int lanes = 8;

#if MOONSIFT_AVX2_KERNELS
// Eight samples at a time: two or four registers per value, whose chains of dependent operations then run
// side by side. Vector arithmetic rounds lane by lane as scalar arithmetic does, so the kernels below
// repeat the scalar formulas operation for operation.
using Floats = float __attribute__((vector_size(4 * lanes)));
using Ints = int __attribute__((vector_size(4 * lanes)));
using Doubles = double __attribute__((vector_size(8 * lanes)));
using Masks = long long __attribute__((vector_size(8 * lanes)));
#define MOONSIFT_ALWAYS_INLINE inline __attribute__((always_inline))

// The C library's float sine, evaluated as it does it: in double, the angle reduced by the nearest multiple
// of pi/2 (rounded half up), then a degree-7 odd or degree-8 even polynomial with its minimax coefficients,
// rounded once to float. Against the library it agrees on every float from 0 to 2 pi; prepare checks that
// the library in use is that one before the LFO relies on it.
constexpr double sine1 = -0x1.555545995a603p-3, sine2 = 0x1.1107605230bc4p-7, sine3 = -0x1.994eb3774cf24p-13;
constexpr double cosine1 = -0x1.ffffffd0c621cp-2, cosine2 = 0x1.55553e1068f19p-5,
                 cosine3 = -0x1.6c087e89a359dp-10, cosine4 = 0x1.99343027bf8c3p-16;
constexpr double quadrantsPerRadianScaled = 0x1.45F306DC9C883p+23; // 2^24 x 2 / pi
constexpr double quarterTurn = 0x1.921FB54442D18p0;
constexpr float smallestPolynomialSine = 0x1p-12f; // below this the sine is the angle itself
constexpr float largestVectorAngle = 6.2832f;      // the range the agreement was checked over

template <typename Mask> MOONSIFT_ALWAYS_INLINE bool anyLane(Mask mask) noexcept
{
    auto any = mask[0];
    for (int j = 1; j < lanes; ++j)
        any |= mask[j];
    return any != 0;
}

// The sine of a group of angles in [0, largestVectorAngle).
MOONSIFT_ALWAYS_INLINE void sineOfGroup(const Floats& angle, Floats& result) noexcept
{
    const Doubles x = __builtin_convertvector(angle, Doubles);
    const Ints scaled = __builtin_convertvector(x * quadrantsPerRadianScaled, Ints);
    const Ints quadrant = (scaled + 0x800000) >> 24;
    const Doubles r = x - __builtin_convertvector(quadrant, Doubles) * quarterTurn;
    const Doubles r2 = r * r;

    const Doubles r3 = r * r2;
    const Doubles sineHigh = sine2 + r2 * sine3;
    const Doubles r7 = r3 * r2;
    const Doubles sine = (r + r3 * sine1) + r7 * sineHigh;

    const Doubles r4 = r2 * r2;
    const Doubles cosineHigh = cosine3 + r2 * cosine4;
    const Doubles cosineLow = 1.0 + r2 * cosine1;
    const Doubles r6 = r4 * r2;
    const Doubles cosine = (cosineLow + r4 * cosine2) + r6 * cosineHigh;

    // Odd quadrants take the cosine, the upper two the negative.
    const Masks odd = __builtin_convertvector((quadrant & 1) != 0, Masks);
    const Masks negative = __builtin_convertvector((quadrant & 2) != 0, Masks);
    const Doubles value = odd ? cosine : sine;
    const Floats rounded = __builtin_convertvector(negative ? -value : value, Floats);
    result = angle < smallestPolynomialSine ? angle : rounded;
}

// A group of samples' processLoopFilters centre and designLoopFilter's series, each value rounded where the
// scalar code rounds it. False, with nothing written, when a lane needs the library's functions instead:
// an angle outside the checked range, or a centre beyond the series' limit (the tangent's argument stays
// within its limit whenever w0 does).
struct RunDesign
{
    const float* phase;
    const float* envelope;
    float* b0;
    float* a1;
    float* a2;
    float lfo;
    double radiansPerHertz;
    bool librarySine;
};

MOONSIFT_ALWAYS_INLINE bool designGroup(const RunDesign& run, int i, float& lastCentre) noexcept
{
    Floats phase, envelope;
    std::memcpy(&phase, run.phase + i, sizeof phase);
    std::memcpy(&envelope, run.envelope + i, sizeof envelope);
    const Floats angle = lfoRadiansPerCycle * phase;
    Floats sine{};
    if (run.librarySine)
    {
        for (int j = 0; j < lanes; ++j)
            sine[j] = std::sin(angle[j]);
    }
    else
    {
        if (anyLane(!(angle >= 0.0f && angle < largestVectorAngle)))
            return false;
        sineOfGroup(angle, sine);
    }
    const Floats oscillator = 0.5f + 0.5f * sine;
    const Floats cutoff = lowestCentre + centreRange * (oscillator + (envelope - oscillator) * run.lfo);

    const Doubles w0 = __builtin_convertvector(cutoff, Doubles) * run.radiansPerHertz;
    if (anyLane((w0 > seriesLimit) | (w0 < -seriesLimit)))
        return false;
    const Doubles scaledW0 = w0 * 0.1;
    const Doubles x = (widestBandwidth < scaledW0 ? widestBandwidth : scaledW0) * 0.5;

    const Doubles x2 = x * x;
    const Doubles x4 = x2 * x2;
    const Doubles x8 = x4 * x4;
    const Doubles tanLow = (1.0 + (1.0 / 3.0) * x2) + x4 * (2.0 / 15.0 + x2 * (17.0 / 315.0));
    const Doubles tanHigh = 62.0 / 2835.0 + x2 * (1382.0 / 155925.0);
    const Doubles t = x * (tanLow + x8 * tanHigh);

    const Doubles w2 = w0 * w0;
    const Doubles w4 = w2 * w2;
    const Doubles w8 = w4 * w4;
    const Doubles cosLow = (1.0 - 0.5 * w2) + w4 * (1.0 / 24.0 - (1.0 / 720.0) * w2);
    const Doubles cosHigh = (1.0 / 40320.0 - (1.0 / 3628800.0) * w2) + (1.0 / 479001600.0) * w4;
    const Doubles cosW0 = cosLow + w8 * cosHigh;

    const Doubles n = 1.0 / (1.0 + t);
    const Floats b0 = __builtin_convertvector(t * n, Floats);
    const Floats a1 = __builtin_convertvector(-2.0 * cosW0 * n, Floats);
    const Floats a2 = __builtin_convertvector((1.0 - t) * n, Floats);
    std::memcpy(run.b0 + i, &b0, sizeof b0);
    std::memcpy(run.a1 + i, &a1, sizeof a1);
    std::memcpy(run.a2 + i, &a2, sizeof a2);
    lastCentre = cutoff[lanes - 1];
    return true;
}

// The whole groups that designGroup takes; returns where the rest begins, for the scalar design.
// `done` flags the groups it designed.
MOONSIFT_ALWAYS_INLINE int designGroups(const RunDesign& run, int numSamples, bool* done,
                                        float& lastCentre) noexcept
{
    int i = 0;
    for (; i + lanes <= numSamples; i += lanes)
        done[i / lanes] = designGroup(run, i, lastCentre);
    return i;
}

int designGroupsBaseline(const RunDesign& run, int numSamples, bool* done, float& lastCentre) noexcept
{
    return designGroups(run, numSamples, done, lastCentre);
}

__attribute__((target("avx2"))) int designGroupsWide(const RunDesign& run, int numSamples, bool* done,
                                                     float& lastCentre) noexcept
{
    return designGroups(run, numSamples, done, lastCentre);
}

bool vectorSineMatchesLibraryOnAGrid()
{
    // A library with another algorithm differs from this one on about one float in a hundred.
    constexpr int steps = 1 << 16;
    for (int k = 0; k < steps; k += lanes)
    {
        Floats angles;
        for (int j = 0; j < lanes; ++j)
            angles[j] = lfoRadiansPerCycle * ((float)(k + j) / (float)steps);
        Floats sines;
        sineOfGroup(angles, sines);
        for (int j = 0; j < lanes; ++j)
            if (sines[j] != std::sin(angles[j]))
                return false;
    }
    return true;
}
#endif
} // namespace

void LoopFilter::prepareLoopFilters(double newSampleRate)
{
    jassert(newSampleRate > 0.0);
    sampleRate = newSampleRate;
    inverseSampleRate = 1.0f / (float)sampleRate;
    radiansPerHertz = juce::MathConstants<double>::twoPi / sampleRate;
    risingCoefficient = envelopeCoefficient(risingTime, inverseSampleRate);
    fallingCoefficient = envelopeCoefficient(fallingTime, inverseSampleRate);
#if MOONSIFT_AVX2_KERNELS
    static const bool matches = vectorSineMatchesLibraryOnAGrid();
    vectorSineMatchesLibrary = matches;
    wideDesign = processorHasAvx2();
#endif

    design = juce::IIRCoefficients();
    loopFilters.fill({});
    envelope = 0.0f;
    lfoPhase = 0.0f;
    centre = 0.0f;
}

void LoopFilter::designLoopFilter(float centreHz)
{
    centre = centreHz;
    const double w0 = (double)centreHz * radiansPerHertz;
    const double bandwidth = std::min(w0 * 0.1, widestBandwidth);
    const double t = tangent(bandwidth / 2.0);
    const double n = 1.0 / (1.0 + t);

    design.coefficients[0] = (float)(t * n);
    design.coefficients[1] = 0.0f;
    design.coefficients[2] = (float)(-t * n);
    design.coefficients[3] = (float)(-2.0 * cosine(w0) * n);
    design.coefficients[4] = (float)((1.0 - t) * n);
}

LoopFilter::Output LoopFilter::processLoopFilters(float left, float right, float lfo, float frequency)
{
    envelope = followEnvelope(envelope, left);

    const float cutoff = centreFor(lfoOscillator(std::sin(lfoRadiansPerCycle * lfoPhase)), envelope, lfo);

    lfoPhase += frequency * inverseSampleRate;
    if (lfoPhase >= 1.0f)
        lfoPhase -= 1.0f;

    designLoopFilter(cutoff);
    return {filterSample(loopFilters[0], left), filterSample(loopFilters[1], right)};
}

void LoopFilter::processLoopFilterBlock(const float* left, const float* right, float* filteredLeft,
                                        float* filteredRight, int numSamples, float lfo,
                                        float frequency) noexcept
{
    jassert(numSamples <= maxBlockLength);
    if (numSamples <= 0)
        return;
    followEnvelopeAndLfo(left, numSamples, frequency);
    designBlock(numSamples, lfo);
    runFilters(left, right, filteredLeft, filteredRight, numSamples);
}

void LoopFilter::followEnvelopeAndLfo(const float* left, int numSamples, float frequency) noexcept
{
    const float step = frequency * inverseSampleRate;
    float phase = lfoPhase;
#if MOONSIFT_SSE2
    // Both candidates are formed and one is picked without a branch: which one a noisy signal takes cannot
    // be predicted.
    const __m128 rising = _mm_set_ss(risingCoefficient);
    const __m128 falling = _mm_set_ss(fallingCoefficient);
    const __m128 risingShare = _mm_set_ss(1.0f - risingCoefficient);
    const __m128 fallingShare = _mm_set_ss(1.0f - fallingCoefficient);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 e = _mm_set_ss(envelope);
    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 level = _mm_and_ps(_mm_load_ss(left + i), absMask);
        const __m128 up = _mm_add_ss(_mm_mul_ss(rising, e), _mm_mul_ss(risingShare, level));
        const __m128 down = _mm_add_ss(_mm_mul_ss(falling, e), _mm_mul_ss(fallingShare, level));
        const __m128 rises = _mm_cmpgt_ss(level, e);
        e = _mm_or_ps(_mm_and_ps(rises, up), _mm_andnot_ps(rises, down));
        _mm_store_ss(envelopeAt.data() + i, e);
        phaseAt[(size_t)i] = phase;
        phase += step;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
    envelope = _mm_cvtss_f32(e);
#else
    float e = envelope;
    for (int i = 0; i < numSamples; ++i)
    {
        e = followEnvelope(e, left[i]);
        envelopeAt[(size_t)i] = e;
        phaseAt[(size_t)i] = phase;
        phase += step;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
    envelope = e;
#endif
    lfoPhase = phase;
}

void LoopFilter::designBlock(int numSamples, float lfo) noexcept
{
    int scalarFrom = 0;
    std::array<bool, maxBlockLength / lanes> designed{};
    float vectorCentre = 0.0f;
#if MOONSIFT_AVX2_KERNELS
    const RunDesign run{phaseAt.data(),  envelopeAt.data(),        b0At.data(), a1At.data(), a2At.data(), lfo,
                        radiansPerHertz, !vectorSineMatchesLibrary};
    scalarFrom = wideDesign ? designGroupsWide(run, numSamples, designed.data(), vectorCentre)
                            : designGroupsBaseline(run, numSamples, designed.data(), vectorCentre);
#endif
    for (int i = 0; i < numSamples; ++i)
    {
        const auto at = (size_t)i;
        if (i < scalarFrom && designed[at / lanes])
            continue;
        designLoopFilter(
            centreFor(lfoOscillator(std::sin(lfoRadiansPerCycle * phaseAt[at])), envelopeAt[at], lfo));
        b0At[at] = design.coefficients[0];
        a1At[at] = design.coefficients[3];
        a2At[at] = design.coefficients[4];
    }

    const auto last = (size_t)numSamples - 1;
    if (last < (size_t)scalarFrom && designed[last / lanes])
        centre = vectorCentre;
    design.coefficients[0] = b0At[last];
    design.coefficients[1] = 0.0f;
    design.coefficients[2] = -b0At[last];
    design.coefficients[3] = a1At[last];
    design.coefficients[4] = a2At[last];
}

void LoopFilter::runFilters(const float* left, const float* right, float* filteredLeft, float* filteredRight,
                            int numSamples) noexcept
{
#if MOONSIFT_SSE2
    // Both sides in one register, left in lane 0 and right in lane 1. The flush is applied to a1 y rather
    // than to y before the product (the same values, zeros aside in their sign), so that the comparison
    // runs beside the multiplication instead of before it.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 flush = _mm_set1_ps(flushBelow);
    __m128 state1 = _mm_setr_ps(loopFilters[0].state1, loopFilters[1].state1, 0.0f, 0.0f);
    __m128 state2 = _mm_setr_ps(loopFilters[0].state2, loopFilters[1].state2, 0.0f, 0.0f);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto at = (size_t)i;
        const __m128 x = _mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i));
        const __m128 b0 = _mm_set1_ps(b0At[at]);
        const __m128 zeroTimesX = _mm_mul_ps(_mm_setzero_ps(), x);
        const __m128 b2TimesX = _mm_mul_ps(_mm_sub_ps(_mm_setzero_ps(), b0), x);
        const __m128 sum = _mm_add_ps(_mm_mul_ps(b0, x), state1);
        const __m128 kept = _mm_cmpgt_ps(_mm_and_ps(sum, absMask), flush);
        const __m128 y = _mm_and_ps(kept, sum);
        const __m128 a1y = _mm_and_ps(kept, _mm_mul_ps(_mm_set1_ps(a1At[at]), sum));
        const __m128 a2y = _mm_and_ps(kept, _mm_mul_ps(_mm_set1_ps(a2At[at]), sum));
        state1 = _mm_add_ps(_mm_sub_ps(zeroTimesX, a1y), state2);
        state2 = _mm_sub_ps(b2TimesX, a2y);
        _mm_store_ss(filteredLeft + i, y);
        _mm_store_ss(filteredRight + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    alignas(16) float states[2][4];
    _mm_store_ps(states[0], state1);
    _mm_store_ps(states[1], state2);
    loopFilters[0] = {states[0][0], states[1][0]};
    loopFilters[1] = {states[0][1], states[1][1]};
#else
    auto stateLeft = loopFilters[0];
    auto stateRight = loopFilters[1];
    for (int i = 0; i < numSamples; ++i)
    {
        const auto at = (size_t)i;
        filteredLeft[i] = filterStep(stateLeft, left[i], b0At[at], a1At[at], a2At[at]);
        filteredRight[i] = filterStep(stateRight, right[i], b0At[at], a1At[at], a2At[at]);
    }
    loopFilters[0] = stateLeft;
    loopFilters[1] = stateRight;
#endif
}

float LoopFilter::centreFor(float oscillator, float e, float lfo) const noexcept
{
    return lowestCentre + centreRange * (oscillator + (e - oscillator) * lfo);
}

float LoopFilter::filterSample(FilterState& filter, float sample) const noexcept
{
    const auto* c = design.coefficients;
    return filterStep(filter, sample, c[0], c[3], c[4]);
}

// b1 is 0 and b2 is -b0 in every design; b1 x still enters the sum, so that a non-finite input spreads as
// it would through the general step.
float LoopFilter::filterStep(FilterState& filter, float sample, float b0, float a1, float a2) noexcept
{
    auto out = b0 * sample + filter.state1;
    if (!(out < -flushBelow || out > flushBelow))
        out = 0.0f;
    filter.state1 = 0.0f * sample - a1 * out + filter.state2;
    filter.state2 = -b0 * sample - a2 * out;
    return out;
}

float LoopFilter::followEnvelope(float e, float sample) const noexcept
{
    const float level = std::abs(sample);
    const float coefficient = level > e ? risingCoefficient : fallingCoefficient;
    return coefficient * e + (1.0f - coefficient) * level;
}
