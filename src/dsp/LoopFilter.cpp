#include "LoopFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MOONSIFT_LOOP_FILTER_SSE2 1
#else
#define MOONSIFT_LOOP_FILTER_SSE2 0
#endif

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

#if MOONSIFT_LOOP_FILTER_SSE2
// The C library's float sine, evaluated as it does it: in double, the angle reduced by the nearest multiple
// of pi/2 (rounded half up), then a degree-7 odd or degree-8 even polynomial with its minimax coefficients,
// rounded once to float. Against the library it agrees on every float from 0 to 2 pi; prepare checks that
// the library in use is that one before the LFO relies on it.
constexpr double sineCoefficients[] = {-0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13};
constexpr double cosineCoefficients[] = {1.0, -0x1.ffffffd0c621cp-2, 0x1.55553e1068f19p-5,
                                         -0x1.6c087e89a359dp-10, 0x1.99343027bf8c3p-16};
constexpr double quadrantsPerRadianScaled = 0x1.45F306DC9C883p+23; // 2^24 x 2 / pi
constexpr double quarterTurn = 0x1.921FB54442D18p0;
constexpr float smallestPolynomialSine = 0x1p-12f; // below this the sine is the angle itself
constexpr float largestVectorAngle = 6.2832f;      // the range the agreement was checked over

__m128d select(__m128d mask, __m128d whenSet, __m128d otherwise) noexcept
{
    return _mm_or_pd(_mm_and_pd(mask, whenSet), _mm_andnot_pd(mask, otherwise));
}

inline __m128d sineOfTwo(__m128d x) noexcept
{
    const __m128i scaled = _mm_cvttpd_epi32(_mm_mul_pd(x, _mm_set1_pd(quadrantsPerRadianScaled)));
    const __m128i quadrant = _mm_srai_epi32(_mm_add_epi32(scaled, _mm_set1_epi32(0x800000)), 24);
    const __m128d r = _mm_sub_pd(x, _mm_mul_pd(_mm_cvtepi32_pd(quadrant), _mm_set1_pd(quarterTurn)));
    const __m128d r2 = _mm_mul_pd(r, r);

    const __m128d r3 = _mm_mul_pd(r, r2);
    const __m128d sineHigh =
        _mm_add_pd(_mm_set1_pd(sineCoefficients[1]), _mm_mul_pd(r2, _mm_set1_pd(sineCoefficients[2])));
    const __m128d r7 = _mm_mul_pd(r3, r2);
    const __m128d sineLow = _mm_add_pd(r, _mm_mul_pd(r3, _mm_set1_pd(sineCoefficients[0])));
    const __m128d sine = _mm_add_pd(sineLow, _mm_mul_pd(r7, sineHigh));

    const __m128d r4 = _mm_mul_pd(r2, r2);
    const __m128d cosineHigh =
        _mm_add_pd(_mm_set1_pd(cosineCoefficients[3]), _mm_mul_pd(r2, _mm_set1_pd(cosineCoefficients[4])));
    const __m128d cosineLow =
        _mm_add_pd(_mm_set1_pd(cosineCoefficients[0]), _mm_mul_pd(r2, _mm_set1_pd(cosineCoefficients[1])));
    const __m128d r6 = _mm_mul_pd(r4, r2);
    const __m128d cosineMid = _mm_add_pd(cosineLow, _mm_mul_pd(r4, _mm_set1_pd(cosineCoefficients[2])));
    const __m128d cosine = _mm_add_pd(cosineMid, _mm_mul_pd(r6, cosineHigh));

    // Each double lane holds its quadrant twice: odd quadrants take the cosine, the upper two the negative.
    const __m128i quadrantPerLane = _mm_unpacklo_epi32(quadrant, quadrant);
    const __m128d odd = _mm_castsi128_pd(
        _mm_cmpeq_epi32(_mm_and_si128(quadrantPerLane, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
    const __m128d negative =
        _mm_castsi128_pd(_mm_slli_epi64(_mm_and_si128(quadrantPerLane, _mm_set_epi32(0, 2, 0, 2)), 62));
    return _mm_xor_pd(select(odd, cosine, sine), negative);
}

// The C library's sine of four angles in [0, largestVectorAngle).
__m128 sineOfFour(__m128 angle) noexcept
{
    const __m128 high = _mm_movehl_ps(angle, angle);
    const __m128 sine = _mm_movelh_ps(_mm_cvtpd_ps(sineOfTwo(_mm_cvtps_pd(angle))),
                                      _mm_cvtpd_ps(sineOfTwo(_mm_cvtps_pd(high))));
    const __m128 tiny = _mm_cmplt_ps(angle, _mm_set1_ps(smallestPolynomialSine));
    return _mm_or_ps(_mm_and_ps(tiny, angle), _mm_andnot_ps(tiny, sine));
}

bool vectorSineMatchesLibraryOnAGrid()
{
    // A library with another algorithm differs from this one on about one float in a hundred.
    constexpr int steps = 1 << 16;
    for (int k = 0; k < steps; k += 4)
    {
        alignas(16) float angles[4], sines[4];
        for (int j = 0; j < 4; ++j)
            angles[j] = lfoRadiansPerCycle * ((float)(k + j) / (float)steps);
        _mm_store_ps(sines, sineOfFour(_mm_load_ps(angles)));
        for (int j = 0; j < 4; ++j)
            if (sines[j] != std::sin(angles[j]))
                return false;
    }
    return true;
}

struct DesignOfTwo
{
    __m128d b0, a1, a2;
    bool withinSeries;
};

// designLoopFilter's arithmetic on two centres at once, operation for operation.
DesignOfTwo designTwo(__m128d centreHz, double radiansPerHertz) noexcept
{
    const __m128d w0 = _mm_mul_pd(centreHz, _mm_set1_pd(radiansPerHertz));
    const __m128d bandwidth = _mm_min_pd(_mm_set1_pd(widestBandwidth), _mm_mul_pd(w0, _mm_set1_pd(0.1)));
    const __m128d x = _mm_mul_pd(bandwidth, _mm_set1_pd(0.5));

    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d outside = _mm_or_pd(_mm_cmpgt_pd(_mm_and_pd(x, absMask), _mm_set1_pd(tangentLimit)),
                                      _mm_cmpgt_pd(_mm_and_pd(w0, absMask), _mm_set1_pd(seriesLimit)));

    const __m128d one = _mm_set1_pd(1.0);
    const __m128d x2 = _mm_mul_pd(x, x);
    const __m128d x4 = _mm_mul_pd(x2, x2);
    const __m128d x8 = _mm_mul_pd(x4, x4);
    const __m128d tanLow = _mm_add_pd(
        _mm_add_pd(one, _mm_mul_pd(_mm_set1_pd(1.0 / 3.0), x2)),
        _mm_mul_pd(x4, _mm_add_pd(_mm_set1_pd(2.0 / 15.0), _mm_mul_pd(x2, _mm_set1_pd(17.0 / 315.0)))));
    const __m128d tanHigh =
        _mm_add_pd(_mm_set1_pd(62.0 / 2835.0), _mm_mul_pd(x2, _mm_set1_pd(1382.0 / 155925.0)));
    const __m128d t = _mm_mul_pd(x, _mm_add_pd(tanLow, _mm_mul_pd(x8, tanHigh)));

    const __m128d w2 = _mm_mul_pd(w0, w0);
    const __m128d w4 = _mm_mul_pd(w2, w2);
    const __m128d w8 = _mm_mul_pd(w4, w4);
    const __m128d cosLow = _mm_add_pd(
        _mm_sub_pd(one, _mm_mul_pd(_mm_set1_pd(0.5), w2)),
        _mm_mul_pd(w4, _mm_sub_pd(_mm_set1_pd(1.0 / 24.0), _mm_mul_pd(_mm_set1_pd(1.0 / 720.0), w2))));
    const __m128d cosHigh =
        _mm_add_pd(_mm_sub_pd(_mm_set1_pd(1.0 / 40320.0), _mm_mul_pd(_mm_set1_pd(1.0 / 3628800.0), w2)),
                   _mm_mul_pd(_mm_set1_pd(1.0 / 479001600.0), w4));
    const __m128d cosW0 = _mm_add_pd(cosLow, _mm_mul_pd(w8, cosHigh));

    const __m128d n = _mm_div_pd(one, _mm_add_pd(one, t));
    return {_mm_mul_pd(t, n), _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(-2.0), cosW0), n),
            _mm_mul_pd(_mm_sub_pd(one, t), n), _mm_movemask_pd(outside) == 0};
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
#if MOONSIFT_LOOP_FILTER_SSE2
    static const bool matches = vectorSineMatchesLibraryOnAGrid();
    vectorSineMatchesLibrary = matches;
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
#if MOONSIFT_LOOP_FILTER_SSE2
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
    int i = 0;
#if MOONSIFT_LOOP_FILTER_SSE2
    const __m128 lfoBlend = _mm_set1_ps(lfo);
    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 angle = _mm_mul_ps(_mm_set1_ps(lfoRadiansPerCycle), _mm_loadu_ps(phaseAt.data() + i));
        __m128 sine;
        const bool vectorSine =
            vectorSineMatchesLibrary &&
            _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(angle, _mm_setzero_ps()),
                                       _mm_cmplt_ps(angle, _mm_set1_ps(largestVectorAngle)))) == 0xf;
        if (vectorSine)
        {
            sine = sineOfFour(angle);
        }
        else
        {
            alignas(16) float angles[4], sines[4];
            _mm_store_ps(angles, angle);
            for (int j = 0; j < 4; ++j)
                sines[j] = std::sin(angles[j]);
            sine = _mm_load_ps(sines);
        }
        const __m128 oscillator = _mm_add_ps(_mm_set1_ps(0.5f), _mm_mul_ps(_mm_set1_ps(0.5f), sine));
        const __m128 e = _mm_loadu_ps(envelopeAt.data() + i);
        const __m128 cutoff =
            _mm_add_ps(_mm_set1_ps(lowestCentre),
                       _mm_mul_ps(_mm_set1_ps(centreRange),
                                  _mm_add_ps(oscillator, _mm_mul_ps(_mm_sub_ps(e, oscillator), lfoBlend))));

        for (int half = 0; half < 2; ++half)
        {
            const __m128 pair = half == 0 ? cutoff : _mm_movehl_ps(cutoff, cutoff);
            const auto d = designTwo(_mm_cvtps_pd(pair), radiansPerHertz);
            const auto at = (size_t)(i + 2 * half);
            if (d.withinSeries)
            {
                _mm_storel_pi(reinterpret_cast<__m64*>(b0At.data() + at), _mm_cvtpd_ps(d.b0));
                _mm_storel_pi(reinterpret_cast<__m64*>(a1At.data() + at), _mm_cvtpd_ps(d.a1));
                _mm_storel_pi(reinterpret_cast<__m64*>(a2At.data() + at), _mm_cvtpd_ps(d.a2));
                continue;
            }
            alignas(16) float centres[4];
            _mm_store_ps(centres, pair);
            for (size_t j = 0; j < 2; ++j)
            {
                designLoopFilter(centres[j]);
                b0At[at + j] = design.coefficients[0];
                a1At[at + j] = design.coefficients[3];
                a2At[at + j] = design.coefficients[4];
            }
        }
        if (i + 4 >= numSamples)
            _mm_store_ss(&centre, _mm_shuffle_ps(cutoff, cutoff, _MM_SHUFFLE(3, 3, 3, 3)));
    }
#endif
    for (; i < numSamples; ++i)
    {
        const auto at = (size_t)i;
        designLoopFilter(
            centreFor(lfoOscillator(std::sin(lfoRadiansPerCycle * phaseAt[at])), envelopeAt[at], lfo));
        b0At[at] = design.coefficients[0];
        a1At[at] = design.coefficients[3];
        a2At[at] = design.coefficients[4];
    }

    const auto last = (size_t)numSamples - 1;
    design.coefficients[0] = b0At[last];
    design.coefficients[1] = 0.0f;
    design.coefficients[2] = -b0At[last];
    design.coefficients[3] = a1At[last];
    design.coefficients[4] = a2At[last];
}

void LoopFilter::runFilters(const float* left, const float* right, float* filteredLeft, float* filteredRight,
                            int numSamples) noexcept
{
#if MOONSIFT_LOOP_FILTER_SSE2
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
