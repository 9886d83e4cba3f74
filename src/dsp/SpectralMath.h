#pragma once

#include <xsimd/xsimd.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

// The pitch shifter's per-bin arithmetic, each formula written once for a single float and for a vector of
// them (an xsimd batch), so a vector loop and a lone value give the same floats lane for lane.
//
// Every function is accurate to a few units in the last place of a float over the range it is used on:
// angles of spectrum bins, and phases a few turns either side of zero. No fused multiply-add and no library
// call that differs between instruction sets: a value's rounding is the same on SSE2 and AVX2.
//
// Each formula is a long chain of dependent steps: inlined into the loop over the bins, the compiler can
// interleave the chains of neighbouring vectors.
#if defined(__GNUC__)
#define MOONSIFT_SPECTRAL_INLINE inline __attribute__((always_inline))
#else
#define MOONSIFT_SPECTRAL_INLINE inline
#endif

namespace SpectralMath
{
// The few operations that are spelled differently for a float and for a batch.
namespace lane
{
inline float select(bool condition, float whenTrue, float otherwise) noexcept
{
    return condition ? whenTrue : otherwise;
}

template <class Arch>
xsimd::batch<float, Arch> select(const xsimd::batch_bool<float, Arch>& condition,
                                 const xsimd::batch<float, Arch>& whenTrue,
                                 const xsimd::batch<float, Arch>& otherwise) noexcept
{
    return xsimd::select(condition, whenTrue, otherwise);
}

inline float abs(float x) noexcept
{
    return std::fabs(x);
}

template <class Arch> xsimd::batch<float, Arch> abs(const xsimd::batch<float, Arch>& x) noexcept
{
    return xsimd::abs(x);
}

inline float min(float a, float b) noexcept
{
    return b < a ? b : a;
}

template <class Arch>
xsimd::batch<float, Arch> min(const xsimd::batch<float, Arch>& a, const xsimd::batch<float, Arch>& b) noexcept
{
    return xsimd::min(a, b);
}

inline float max(float a, float b) noexcept
{
    return a < b ? b : a;
}

template <class Arch>
xsimd::batch<float, Arch> max(const xsimd::batch<float, Arch>& a, const xsimd::batch<float, Arch>& b) noexcept
{
    return xsimd::max(a, b);
}

// value where the condition holds, else zero: a bitwise and, where a selection against zero would cost the
// AVX2 build an extra comparison to spread each mask's sign bit.
inline float onlyWhere(bool condition, float value) noexcept
{
    return condition ? value : 0.0f;
}

template <class Arch>
xsimd::batch<float, Arch> onlyWhere(const xsimd::batch_bool<float, Arch>& condition,
                                    const xsimd::batch<float, Arch>& value) noexcept
{
    return xsimd::batch<float, Arch>(condition.data) & value;
}

// Exactly one of two conditions. (A batch_bool's != compares its lanes as floats, and a true lane is a NaN.)
inline bool eitherButNotBoth(bool a, bool b) noexcept
{
    return a != b;
}

template <class Arch>
xsimd::batch_bool<float, Arch> eitherButNotBoth(const xsimd::batch_bool<float, Arch>& a,
                                                const xsimd::batch_bool<float, Arch>& b) noexcept
{
    return a ^ b;
}

// A float's bits as an unsigned whole number, and back.
inline std::uint32_t bitsOf(float x) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

template <class Arch> xsimd::batch<std::uint32_t, Arch> bitsOf(const xsimd::batch<float, Arch>& x) noexcept
{
    return xsimd::bitwise_cast<xsimd::batch<std::uint32_t, Arch>>(x);
}

inline float fromBits(std::uint32_t bits) noexcept
{
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

template <class Arch>
xsimd::batch<float, Arch> fromBits(const xsimd::batch<std::uint32_t, Arch>& bits) noexcept
{
    return xsimd::bitwise_cast<xsimd::batch<float, Arch>>(bits);
}

// The nearest whole number (halves to even) of a value below 2^22 in size: adding and taking away 1.5 x 2^23
// leaves no fraction bits in between. AVX2 rounds in one step, which shortens the chains the rounding
// stands in; the two give the same number, though a negative one rounded to zero keeps its sign there.
inline float roundToWhole(float x) noexcept
{
    constexpr float shift = 12582912.0f;
    return (x + shift) - shift;
}

template <class Arch> xsimd::batch<float, Arch> roundToWhole(const xsimd::batch<float, Arch>& x) noexcept
{
    if constexpr (std::is_same_v<Arch, xsimd::avx2>)
        return _mm256_round_ps(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    else
    {
        constexpr float shift = 12582912.0f;
        return (x + xsimd::batch<float, Arch>(shift)) - xsimd::batch<float, Arch>(shift);
    }
}
} // namespace lane

// The angle of re + i im in [-pi, pi], 0 for the origin, in two halves that a loop over the bins can run
// apart (each a shorter chain of dependent steps): the octant's start, a multiple of pi/4, and the tangent of
// the rest, whose arctangent an odd polynomial gives. The smaller side over the larger is an angle in [0,
// pi/4]; above tan(pi/8) it is moved down by pi/4, so the polynomial only covers [-tan(pi/8), tan(pi/8)]. The
// octant's symmetries turn the rest's sign where they take it away, and the imaginary part's sign turns the
// whole angle.
template <class T> MOONSIFT_SPECTRAL_INLINE void octantOf(T re, T im, T& octantStart, T& tangent) noexcept
{
    constexpr float tanEighthPi = 0.414213562373f;
    constexpr float quarterPi = 0.785398163397f;
    constexpr float halfPi = 1.570796326795f;
    constexpr float pi = 3.141592653590f;

    const T x = lane::abs(re);
    const T y = lane::abs(im);
    const T smaller = lane::min(x, y);
    const T larger = lane::max(x, y);
    const auto aboveEighth = smaller > T(tanEighthPi) * larger;
    const T numerator = smaller - lane::onlyWhere(aboveEighth, larger);
    // Raised to the smallest normal float, the origin's 0 / 0 becomes 0 with no comparison. Only parts of
    // denormal size lose accuracy by it, and the processor flushes those to zero anyway.
    constexpr float smallestNormal = 1.17549435e-38f;
    const T denominator = lane::max(larger + lane::onlyWhere(aboveEighth, smaller), T(smallestNormal));

    // Worked out while the division runs. Above the diagonal the angle is pi/2 less the octant's; left of
    // the imaginary axis it is pi less the right half's (pi/2 plus it, above the diagonal too).
    const auto steep = y > x;
    const auto left = re < T(0.0f);
    const T halfStart = lane::select(steep, T(halfPi), lane::onlyWhere(left, T(pi)));
    const auto reflected = lane::bitsOf(lane::onlyWhere(lane::eitherButNotBoth(steep, left), T(-0.0f)));
    using Bits = std::remove_const_t<decltype(reflected)>;
    const auto imSign = lane::bitsOf(im) & Bits(0x80000000u);
    const T eighthStart = lane::onlyWhere(aboveEighth, T(quarterPi));
    octantStart = lane::fromBits(
        lane::bitsOf(halfStart + lane::fromBits(lane::bitsOf(eighthStart) ^ reflected)) ^ imSign);
    tangent = lane::fromBits(lane::bitsOf(numerator / denominator) ^ reflected ^ imSign);
}

// The polynomial's terms in pairs, so that the chain of dependent steps is three products and three sums
// long instead of five of each.
template <class T> MOONSIFT_SPECTRAL_INLINE T angleInOctant(T octantStart, T tangent) noexcept
{
    const T t = tangent;
    const T z = t * t;
    const T z2 = z * z;
    const T series = ((T(8.05374449538e-2f) * z - T(1.38776856032e-1f)) * z2 +
                      (T(1.99777106478e-1f) * z - T(3.33329491539e-1f))) *
                         (z * t) +
                     t;
    return octantStart + series;
}

template <class T> MOONSIFT_SPECTRAL_INLINE T angle(T re, T im) noexcept
{
    T octantStart, tangent;
    octantOf(re, im, octantStart, tangent);
    return angleInOctant(octantStart, tangent);
}

// The whole number of turns nearest to phase / 2 pi: what wrapPhase takes away.
template <class T> MOONSIFT_SPECTRAL_INLINE T wholeTurnsIn(T phase) noexcept
{
    constexpr float turnsPerRadian = 0.159154943092f;
    return lane::roundToWhole(phase * T(turnsPerRadian));
}

// The angle congruent to phase nearest zero, in [-pi, pi] (give or take the rounding of phase / 2 pi, a few
// units in the last place of pi for phases of a few turns). The turns are taken away in two parts, the first
// short enough that a whole number of turns (below 2^15) times it is exact.
template <class T> MOONSIFT_SPECTRAL_INLINE T wrapPhase(T phase) noexcept
{
    constexpr float turnsPerRadian = 0.159154943092f;
    constexpr float turnFirst = 6.28125f;
    constexpr float turnRest = 1.9353071796e-3f;
    const T turns = lane::roundToWhole(phase * T(turnsPerRadian));
    return (phase - turns * T(turnFirst)) - turns * T(turnRest);
}

// sin(pi h) and cos(pi h) of h half turns (for h below 2^22 in size). Taking away the nearest whole number n
// of half turns is exact and leaves [-1/2, 1/2], where two polynomials hold (minimax fits with float
// coefficients, of degree 9 and 8: within 2e-7 of the sine and cosine, below the rounding of a turn of a few
// half turns); an odd n turns both signs, which the lowest bit of the rounding sum gives. The polynomials'
// terms are taken in pairs, which keeps their chains of dependent steps short.
template <class T>
MOONSIFT_SPECTRAL_INLINE void sineAndCosineOfHalfTurns(T halfTurns, T& sine, T& cosine) noexcept
{
    // The sum that rounds to n by adding and taking away 1.5 x 2^23 has the lowest bit of n.
    constexpr float roundingShift = 12582912.0f;
    const T shifted = halfTurns + T(roundingShift);
    const T x = halfTurns - lane::roundToWhole(halfTurns);
    const T x2 = x * x;
    const T x4 = x2 * x2;
    const T s = x * ((T(3.14159274101f) + x2 * T(-5.16771507263f)) +
                     x4 * ((T(2.55014491081f) + x2 * T(-5.98632931709e-1f)) + x4 * T(7.82409608364e-2f)));
    const T c = (T(1.0f) + x2 * T(-4.93479537964f)) +
                x4 * ((T(4.05844831467f) + x2 * T(-1.33207428455f)) + x4 * T(2.20041632652e-1f));
    const auto oddBit = lane::bitsOf(shifted) << 31;
    sine = lane::fromBits(lane::bitsOf(s) ^ oddBit);
    cosine = lane::fromBits(lane::bitsOf(c) ^ oddBit);
}
} // namespace SpectralMath
