#include "SpectralMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MOONSIFT_SPECTRAL_SSE2 1
#else
#define MOONSIFT_SPECTRAL_SSE2 0
#endif

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;
constexpr double twoPi = 2.0 * pi;

// The float arctangent's constants: pieces of atan at 0.5, 1, 1.5 and infinity, split into a high and a low
// part, and the odd polynomial on the reduced argument, split into its even and odd halves.
constexpr float atanHigh[] = {4.6364760399e-01f, 7.8539812565e-01f, 9.8279368877e-01f, 1.5707962513e+00f};
constexpr float atanLow[] = {5.0121582440e-09f, 3.7748947079e-08f, 3.4473217170e-08f, 7.5497894159e-08f};
constexpr float atanPoly[] = {3.3333334327e-01f, -2.0000000298e-01f, 1.4285714924e-01f, -1.1111110449e-01f,
                              9.0908870101e-02f, -7.6918758452e-02f, 6.6610731184e-02f, -5.8335702866e-02f,
                              4.9768779427e-02f, -3.6531571299e-02f, 1.6285819933e-02f};
constexpr float halfPiFloat = 1.5707963705e+00f;
constexpr float piFloat = 3.1415927410e+00f;
constexpr float piLow = -8.7422776573e-08f;

// Argument reduction bounds of the arctangent, as float bit patterns of non-negative values.
constexpr std::int32_t atanHuge = 0x4c000000;   // 2^25
constexpr std::int32_t atanTiny = 0x31000000;   // 2^-29
constexpr std::int32_t atanBound0 = 0x3ee00000; // 7/16
constexpr std::int32_t atanBound1 = 0x3f300000; // 11/16
constexpr std::int32_t atanBound2 = 0x3f980000; // 19/16
constexpr std::int32_t atanBound3 = 0x401c0000; // 39/16

// pi/2 in three parts for the sine's argument reduction (the first two exact in few bits, so that a quadrant
// number times them is exact), and the minimax polynomials of sine and cosine on [-pi/4, pi/4] for float.
constexpr float halfPiFirst = 1.5703125f;
constexpr float halfPiSecond = 4.837512969970703125e-4f;
constexpr float halfPiThird = 7.54978995489188216e-8f;
constexpr float twoOverPiFloat = 0.636619772f;
constexpr float sinPoly[] = {-1.6666654611e-1f, 8.3321608736e-3f, -1.9515295891e-4f};
constexpr float cosPoly[] = {4.166664568298827e-2f, -1.388731625493765e-3f, 2.443315711809948e-5f};

std::int32_t bitsOf(float value) noexcept
{
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// atan of a non-negative value.
float arctangent(float t) noexcept
{
    const auto bits = bitsOf(t);
    if (bits >= atanHuge)
        return atanHigh[3] + atanLow[3];
    if (bits < atanTiny)
        return t;

    int id = -1;
    float x = t;
    if (bits >= atanBound3)
    {
        id = 3;
        x = -1.0f / t;
    }
    else if (bits >= atanBound2)
    {
        id = 2;
        x = (t - 1.5f) / (1.0f + 1.5f * t);
    }
    else if (bits >= atanBound1)
    {
        id = 1;
        x = (t - 1.0f) / (t + 1.0f);
    }
    else if (bits >= atanBound0)
    {
        id = 0;
        x = (2.0f * t - 1.0f) / (2.0f + t);
    }

    const float z = x * x;
    const float w = z * z;
    const float s1 =
        z *
        (atanPoly[0] +
         w * (atanPoly[2] + w * (atanPoly[4] + w * (atanPoly[6] + w * (atanPoly[8] + w * atanPoly[10])))));
    const float s2 =
        w * (atanPoly[1] + w * (atanPoly[3] + w * (atanPoly[5] + w * (atanPoly[7] + w * atanPoly[9]))));
    if (id < 0)
        return x - x * (s1 + s2);
    return atanHigh[id] - ((x * (s1 + s2) - atanLow[id]) - x);
}

void sineAndCosine(float phase, float& sine, float& cosine) noexcept
{
    const int n = (int)std::nearbyint(phase * twoOverPiFloat);
    const auto q = (float)n;
    const float r = ((phase - q * halfPiFirst) - q * halfPiSecond) - q * halfPiThird;
    const float r2 = r * r;
    const float s = r + r * r2 * (sinPoly[0] + r2 * (sinPoly[1] + r2 * sinPoly[2]));
    const float c = (1.0f - 0.5f * r2) + r2 * r2 * (cosPoly[0] + r2 * (cosPoly[1] + r2 * cosPoly[2]));
    const auto quadrant = n & 3;
    const float sinValue = (quadrant & 1) != 0 ? c : s;
    const float cosValue = (quadrant & 1) != 0 ? s : c;
    sine = (quadrant & 2) != 0 ? -sinValue : sinValue;
    cosine = ((quadrant + 1) & 2) != 0 ? -cosValue : cosValue;
}

#if MOONSIFT_SPECTRAL_SSE2
__m128 select(__m128 mask, __m128 whenSet, __m128 otherwise) noexcept
{
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

__m128 atLeast(__m128i bits, std::int32_t bound) noexcept
{
    return _mm_castsi128_ps(_mm_cmpgt_epi32(bits, _mm_set1_epi32(bound - 1)));
}

// The four-lane form of arctangent(): every reduction is computed and the lane's own one selected.
__m128 arctangent(__m128 t) noexcept
{
    const __m128i bits = _mm_castps_si128(t);
    const __m128 from0 = atLeast(bits, atanBound0);
    const __m128 from1 = atLeast(bits, atanBound1);
    const __m128 from2 = atLeast(bits, atanBound2);
    const __m128 from3 = atLeast(bits, atanBound3);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 oneAndHalf = _mm_set1_ps(1.5f);
    const __m128 two = _mm_set1_ps(2.0f);

    __m128 numerator = t;
    __m128 denominator = one;
    numerator = select(from0, _mm_sub_ps(_mm_mul_ps(two, t), one), numerator);
    denominator = select(from0, _mm_add_ps(two, t), denominator);
    numerator = select(from1, _mm_sub_ps(t, one), numerator);
    denominator = select(from1, _mm_add_ps(t, one), denominator);
    numerator = select(from2, _mm_sub_ps(t, oneAndHalf), numerator);
    denominator = select(from2, _mm_add_ps(one, _mm_mul_ps(oneAndHalf, t)), denominator);
    numerator = select(from3, _mm_set1_ps(-1.0f), numerator);
    denominator = select(from3, t, denominator);
    const __m128 x = _mm_div_ps(numerator, denominator);

    const auto c = [](int index) { return _mm_set1_ps(atanPoly[index]); };
    const __m128 z = _mm_mul_ps(x, x);
    const __m128 w = _mm_mul_ps(z, z);
    __m128 even = _mm_add_ps(c(8), _mm_mul_ps(w, c(10)));
    even = _mm_add_ps(c(6), _mm_mul_ps(w, even));
    even = _mm_add_ps(c(4), _mm_mul_ps(w, even));
    even = _mm_add_ps(c(2), _mm_mul_ps(w, even));
    const __m128 s1 = _mm_mul_ps(z, _mm_add_ps(c(0), _mm_mul_ps(w, even)));
    __m128 odd = _mm_add_ps(c(7), _mm_mul_ps(w, c(9)));
    odd = _mm_add_ps(c(5), _mm_mul_ps(w, odd));
    odd = _mm_add_ps(c(3), _mm_mul_ps(w, odd));
    const __m128 s2 = _mm_mul_ps(w, _mm_add_ps(c(1), _mm_mul_ps(w, odd)));
    const __m128 xSum = _mm_mul_ps(x, _mm_add_ps(s1, s2));

    __m128 high = _mm_set1_ps(atanHigh[0]);
    __m128 low = _mm_set1_ps(atanLow[0]);
    high = select(from1, _mm_set1_ps(atanHigh[1]), high);
    low = select(from1, _mm_set1_ps(atanLow[1]), low);
    high = select(from2, _mm_set1_ps(atanHigh[2]), high);
    low = select(from2, _mm_set1_ps(atanLow[2]), low);
    high = select(from3, _mm_set1_ps(atanHigh[3]), high);
    low = select(from3, _mm_set1_ps(atanLow[3]), low);

    const __m128 reduced = _mm_sub_ps(high, _mm_sub_ps(_mm_sub_ps(xSum, low), x));
    __m128 result = select(from0, reduced, _mm_sub_ps(x, xSum));
    result = select(atLeast(bits, atanTiny), result, t);
    return select(atLeast(bits, atanHuge), _mm_set1_ps(atanHigh[3] + atanLow[3]), result);
}

__m128 arctangent2(__m128 y, __m128 x) noexcept
{
    const __m128 signMask = _mm_set1_ps(-0.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 ax = _mm_andnot_ps(signMask, x);
    const __m128 ay = _mm_andnot_ps(signMask, y);
    const __m128 ySign = _mm_and_ps(signMask, y);
    const __m128 xNegative = _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(x), 31));
    const __m128i exponentGap = _mm_srai_epi32(_mm_sub_epi32(_mm_castps_si128(ay), _mm_castps_si128(ax)), 23);

    __m128 z = arctangent(_mm_div_ps(ay, ax));
    const __m128 farAbove = _mm_castsi128_ps(_mm_cmpgt_epi32(exponentGap, _mm_set1_epi32(60)));
    const __m128 farBelow = _mm_castsi128_ps(_mm_cmplt_epi32(exponentGap, _mm_set1_epi32(-60)));
    z = select(farAbove, _mm_set1_ps(halfPiFloat + 0.5f * piLow), z);
    z = select(_mm_and_ps(farBelow, xNegative), zero, z);

    // Left half-plane: pi - (z - piLow); the lower quadrant is its mirror image.
    const __m128 leftHalf = _mm_sub_ps(_mm_set1_ps(piFloat), _mm_sub_ps(z, _mm_set1_ps(piLow)));
    __m128 result = _mm_or_ps(select(xNegative, leftHalf, z), ySign);

    const __m128 onAxis = _mm_or_ps(_mm_set1_ps(halfPiFloat), ySign);
    result = select(_mm_cmpeq_ps(ax, zero), onAxis, result);
    const __m128 alongX = select(xNegative, _mm_or_ps(_mm_set1_ps(piFloat), ySign), y);
    return select(_mm_cmpeq_ps(ay, zero), alongX, result);
}

__m128d floorOf(__m128d q) noexcept
{
    const __m128d truncated = _mm_cvtepi32_pd(_mm_cvttpd_epi32(q));
    return _mm_sub_pd(truncated, _mm_and_pd(_mm_cmpgt_pd(truncated, q), _mm_set1_pd(1.0)));
}

__m128d wrap(__m128d d) noexcept
{
    const __m128d fullTurn = _mm_set1_pd(twoPi);
    const __m128d turns = floorOf(_mm_div_pd(_mm_add_pd(d, _mm_set1_pd(pi)), fullTurn));
    return _mm_sub_pd(d, _mm_mul_pd(fullTurn, turns));
}

// The scalar form's operations, four phases at a time.
void sineAndCosine(__m128 phase, __m128& sine, __m128& cosine) noexcept
{
    const __m128i n = _mm_cvtps_epi32(_mm_mul_ps(phase, _mm_set1_ps(twoOverPiFloat)));
    const __m128 q = _mm_cvtepi32_ps(n);
    const __m128 r = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(phase, _mm_mul_ps(q, _mm_set1_ps(halfPiFirst))),
                                           _mm_mul_ps(q, _mm_set1_ps(halfPiSecond))),
                                _mm_mul_ps(q, _mm_set1_ps(halfPiThird)));
    const __m128 r2 = _mm_mul_ps(r, r);
    const auto poly = [r2](const float* c)
    {
        return _mm_add_ps(_mm_set1_ps(c[0]),
                          _mm_mul_ps(r2, _mm_add_ps(_mm_set1_ps(c[1]), _mm_mul_ps(r2, _mm_set1_ps(c[2])))));
    };
    const __m128 s = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(r, r2), poly(sinPoly)));
    const __m128 c = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(0.5f), r2)),
                                _mm_mul_ps(_mm_mul_ps(r2, r2), poly(cosPoly)));

    const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi32(2);
    const auto isSet = [](__m128i bits)
    { return _mm_castsi128_ps(_mm_cmpeq_epi32(bits, _mm_setzero_si128())); };
    const __m128 notSwapped = isSet(_mm_and_si128(n, one));
    const __m128 sineKept = isSet(_mm_and_si128(n, two));
    const __m128 cosineKept = isSet(_mm_and_si128(_mm_add_epi32(n, one), two));
    const __m128 signBit = _mm_set1_ps(-0.0f);
    sine = _mm_xor_ps(select(notSwapped, s, c), _mm_andnot_ps(sineKept, signBit));
    cosine = _mm_xor_ps(select(notSwapped, c, s), _mm_andnot_ps(cosineKept, signBit));
}

__m128d lowHalf(__m128 v) noexcept
{
    return _mm_cvtps_pd(v);
}

__m128d highHalf(__m128 v) noexcept
{
    return _mm_cvtps_pd(_mm_movehl_ps(v, v));
}

__m128 narrow(__m128d low, __m128d high) noexcept
{
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

__m128d squaredLength(__m128d re, __m128d im) noexcept
{
    return _mm_add_pd(_mm_mul_pd(re, re), _mm_mul_pd(im, im));
}
#endif
} // namespace

namespace SpectralMath
{
float magnitude(float re, float im) noexcept
{
    const double r = re, i = im;
    return (float)std::sqrt(r * r + i * i);
}

float phase(float re, float im) noexcept
{
    const float y = im, x = re;
    const bool xNegative = std::signbit(x);
    if (y == 0.0f)
        return xNegative ? std::copysign(piFloat, y) : y;
    if (x == 0.0f)
        return std::copysign(halfPiFloat, y);

    const auto exponentGap = (bitsOf(std::fabs(y)) - bitsOf(std::fabs(x))) >> 23;
    float z;
    if (exponentGap > 60)
        z = halfPiFloat + 0.5f * piLow;
    else if (xNegative && exponentGap < -60)
        z = 0.0f;
    else
        z = arctangent(std::fabs(y) / std::fabs(x));
    return std::copysign(xNegative ? piFloat - (z - piLow) : z, y);
}

float wrapPhase(float phase) noexcept
{
    const double p = phase;
    return (float)(p - twoPi * std::floor((p + pi) / twoPi));
}

float cosine(float phase) noexcept
{
    float s, c;
    sineAndCosine(phase, s, c);
    return c;
}

float sine(float phase) noexcept
{
    float s, c;
    sineAndCosine(phase, s, c);
    return s;
}

void magnitudesAndPhases(const float* re, const float* im, float* magnitudes, float* phases, int n) noexcept
{
    int k = 0;
#if MOONSIFT_SPECTRAL_SSE2
    for (; k + 4 <= n; k += 4)
    {
        const __m128 x = _mm_loadu_ps(re + k);
        const __m128 y = _mm_loadu_ps(im + k);
        const __m128d lengthLow = _mm_sqrt_pd(squaredLength(lowHalf(x), lowHalf(y)));
        const __m128d lengthHigh = _mm_sqrt_pd(squaredLength(highHalf(x), highHalf(y)));
        _mm_storeu_ps(magnitudes + k, narrow(lengthLow, lengthHigh));
        _mm_storeu_ps(phases + k, arctangent2(y, x));
    }
#endif
    for (; k < n; ++k)
    {
        magnitudes[k] = magnitude(re[k], im[k]);
        phases[k] = phase(re[k], im[k]);
    }
}

void wrapPhases(const float* phases, float* wrapped, int n) noexcept
{
    int k = 0;
#if MOONSIFT_SPECTRAL_SSE2
    for (; k + 4 <= n; k += 4)
    {
        const __m128 p = _mm_loadu_ps(phases + k);
        _mm_storeu_ps(wrapped + k, narrow(wrap(lowHalf(p)), wrap(highHalf(p))));
    }
#endif
    for (; k < n; ++k)
        wrapped[k] = wrapPhase(phases[k]);
}

void polarToCartesian(const float* magnitudes, const float* phases, float* re, float* im, int n) noexcept
{
    int k = 0;
#if MOONSIFT_SPECTRAL_SSE2
    for (; k + 4 <= n; k += 4)
    {
        __m128 sines, cosines;
        sineAndCosine(_mm_loadu_ps(phases + k), sines, cosines);
        const __m128 m = _mm_loadu_ps(magnitudes + k);
        _mm_storeu_ps(re + k, _mm_mul_ps(m, cosines));
        _mm_storeu_ps(im + k, _mm_mul_ps(m, sines));
    }
#endif
    for (; k < n; ++k)
    {
        float s, c;
        sineAndCosine(phases[k], s, c);
        re[k] = magnitudes[k] * c;
        im[k] = magnitudes[k] * s;
    }
}
} // namespace SpectralMath
