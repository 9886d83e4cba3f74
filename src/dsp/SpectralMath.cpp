#include "SpectralMath.h"

#include "VectorSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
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
// Adding and taking away 1.5 x 2^23 rounds a float below 2^22 to the nearest whole number, halves to even.
constexpr float roundingShift = 12582912.0f;
constexpr float sinPoly[] = {-1.6666654611e-1f, 8.3321608736e-3f, -1.9515295891e-4f};
constexpr float cosPoly[] = {4.166664568298827e-2f, -1.388731625493765e-3f, 2.443315711809948e-5f};

std::int32_t bitsOf(float value) noexcept
{
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float fromBits(std::int32_t bits) noexcept
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The lane functions below have no branches: every case is computed and the lane's own one selected, by bit
// masks rather than conditional expressions, which the compiler would turn back into branches it cannot
// vectorise. So the loops over whole arrays run four or eight lanes at once, and every lane gives the float
// the single value gives.
inline float choose(bool condition, float whenTrue, float otherwise) noexcept
{
    const auto mask = -(std::int32_t)condition;
    return fromBits((bitsOf(whenTrue) & mask) | (bitsOf(otherwise) & ~mask));
}

// atan of a non-negative value: the C library's float algorithm, one reduction chosen by the argument's
// range.
inline float arctangent(float t) noexcept
{
    const auto bits = bitsOf(t);
    const bool from0 = bits >= atanBound0;
    const bool from1 = bits >= atanBound1;
    const bool from2 = bits >= atanBound2;
    const bool from3 = bits >= atanBound3;

    float numerator = t;
    float denominator = 1.0f;
    numerator = choose(from0, 2.0f * t - 1.0f, numerator);
    denominator = choose(from0, 2.0f + t, denominator);
    numerator = choose(from1, t - 1.0f, numerator);
    denominator = choose(from1, t + 1.0f, denominator);
    numerator = choose(from2, t - 1.5f, numerator);
    denominator = choose(from2, 1.0f + 1.5f * t, denominator);
    numerator = choose(from3, -1.0f, numerator);
    denominator = choose(from3, t, denominator);
    const float x = numerator / denominator;

    const float z = x * x;
    const float w = z * z;
    float even = atanPoly[8] + w * atanPoly[10];
    even = atanPoly[6] + w * even;
    even = atanPoly[4] + w * even;
    even = atanPoly[2] + w * even;
    const float s1 = z * (atanPoly[0] + w * even);
    float odd = atanPoly[7] + w * atanPoly[9];
    odd = atanPoly[5] + w * odd;
    odd = atanPoly[3] + w * odd;
    const float s2 = w * (atanPoly[1] + w * odd);
    const float xSum = x * (s1 + s2);

    const float high =
        choose(from3, atanHigh[3], choose(from2, atanHigh[2], choose(from1, atanHigh[1], atanHigh[0])));
    const float low =
        choose(from3, atanLow[3], choose(from2, atanLow[2], choose(from1, atanLow[1], atanLow[0])));
    const float reduced = high - ((xSum - low) - x);
    float result = choose(from0, reduced, x - xSum);
    result = choose(bits >= atanTiny, result, t);
    return choose(bits >= atanHuge, atanHigh[3] + atanLow[3], result);
}

inline float arctangent2(float y, float x) noexcept
{
    const auto xBits = bitsOf(x);
    const auto yBits = bitsOf(y);
    const auto ySign = yBits & std::numeric_limits<std::int32_t>::min();
    const auto axBits = xBits & std::numeric_limits<std::int32_t>::max();
    const auto ayBits = yBits & std::numeric_limits<std::int32_t>::max();
    const float ax = fromBits(axBits);
    const float ay = fromBits(ayBits);
    const bool xNegative = xBits < 0;
    const auto exponentGap = (ayBits - axBits) >> 23;

    float z = arctangent(ay / ax);
    z = choose(exponentGap > 60, halfPiFloat + 0.5f * piLow, z);
    z = choose((exponentGap < -60) & xNegative, 0.0f, z);

    // Left half-plane: pi - (z - piLow); the lower quadrant is its mirror image.
    const float leftHalf = piFloat - (z - piLow);
    float result = fromBits(bitsOf(choose(xNegative, leftHalf, z)) | ySign);
    result = choose(axBits == 0, fromBits(bitsOf(halfPiFloat) | ySign), result);
    const float alongX = choose(xNegative, fromBits(bitsOf(piFloat) | ySign), y);
    return choose(ayBits == 0, alongX, result);
}

inline void sineAndCosine(float phase, float& sine, float& cosine) noexcept
{
    float q = (phase * twoOverPiFloat + roundingShift) - roundingShift;
    // A phase that is not a number gives one, whatever the quadrant; the conversion must not see it.
    q = choose((q >= -8.0f) & (q <= 8.0f), q, 0.0f);
    const float r = ((phase - q * halfPiFirst) - q * halfPiSecond) - q * halfPiThird;
    const float r2 = r * r;
    const float s = r + r * r2 * (sinPoly[0] + r2 * (sinPoly[1] + r2 * sinPoly[2]));
    const float c = (1.0f - 0.5f * r2) + r2 * r2 * (cosPoly[0] + r2 * (cosPoly[1] + r2 * cosPoly[2]));
    const auto quadrant = (std::int32_t)q & 3;
    const float sinValue = choose((quadrant & 1) != 0, c, s);
    const float cosValue = choose((quadrant & 1) != 0, s, c);
    sine = fromBits(bitsOf(sinValue) ^ ((quadrant & 2) << 30));
    cosine = fromBits(bitsOf(cosValue) ^ (((quadrant + 1) & 2) << 30));
}

inline float lengthOf(float re, float im) noexcept
{
    const double r = re, i = im;
    return (float)std::sqrt(r * r + i * i);
}

} // namespace

namespace SpectralMath
{
float magnitude(float re, float im) noexcept
{
    return lengthOf(re, im);
}

float phase(float re, float im) noexcept
{
    return arctangent2(im, re);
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

MOONSIFT_AVX2_CLONES void magnitudesAndPhases(const float* __restrict re, const float* __restrict im,
                                              float* __restrict magnitudes, float* __restrict phases,
                                              int n) noexcept
{
    // Each bin's angle is a long chain of dependent steps: two vectors of bins side by side keep the
    // processor busy while one waits.
#pragma GCC unroll 2
    for (int k = 0; k < n; ++k)
    {
        magnitudes[k] = lengthOf(re[k], im[k]);
        phases[k] = arctangent2(im[k], re[k]);
    }
}

MOONSIFT_AVX2_CLONES void polarToCartesian(const float* __restrict magnitudes, const float* __restrict phases,
                                           float* __restrict re, float* __restrict im, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        float s, c;
        sineAndCosine(phases[k], s, c);
        re[k] = magnitudes[k] * c;
        im[k] = magnitudes[k] * s;
    }
}
} // namespace SpectralMath
