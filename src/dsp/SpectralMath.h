#pragma once

#include <xsimd/xsimd.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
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
// leaves no fraction bits in between.
template <class T> T roundToWhole(T x) noexcept
{
    constexpr float shift = 12582912.0f;
    return (x + T(shift)) - T(shift);
}
} // namespace lane

// The angle of re + i im in [-pi, pi], 0 for the origin. The smaller side over the larger is an angle in
// [0, pi/4]; above tan(pi/8) it is moved down by pi/4, so the odd polynomial only covers [0, tan(pi/8)], and
// the octant's symmetries then place it.
template <class T> MOONSIFT_SPECTRAL_INLINE T angle(T re, T im) noexcept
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
    const T numerator = lane::select(aboveEighth, smaller - larger, smaller);
    // Raised to the smallest normal float, the origin's 0 / 0 becomes 0 with no comparison. Only parts of
    // denormal size lose accuracy by it, and the processor flushes those to zero anyway.
    constexpr float smallestNormal = 1.17549435e-38f;
    const T denominator = lane::max(lane::select(aboveEighth, smaller + larger, larger), T(smallestNormal));
    const T t = numerator / denominator;

    const T z = t * t;
    const T polynomial = (((T(8.05374449538e-2f) * z - T(1.38776856032e-1f)) * z + T(1.99777106478e-1f)) * z -
                          T(3.33329491539e-1f)) *
                             z * t +
                         t;
    T result = polynomial + lane::select(aboveEighth, T(quarterPi), T(0.0f));
    result = lane::select(y > x, T(halfPi) - result, result);
    result = lane::select(re < T(0.0f), T(pi) - result, result);
    // The result so far is not negative: the imaginary part's sign is its sign, as a bit.
    const auto resultBits = lane::bitsOf(result);
    using Bits = std::remove_const_t<decltype(resultBits)>;
    return lane::fromBits(resultBits ^ (lane::bitsOf(im) & Bits(0x80000000u)));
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

// sin and cos of phase (for phases up to a few hundred in size). The phase is reduced by the nearest multiple
// q of pi/2 to [-pi/4, pi/4], where two short polynomials hold; q modulo 4 then says which of them is the
// sine and which signs turn. pi/2 is taken away in two parts, the first short enough that q (below 2^8)
// times it is exact.
template <class T> MOONSIFT_SPECTRAL_INLINE void sineAndCosine(T phase, T& sine, T& cosine) noexcept
{
    constexpr float quartersPerRadian = 0.636619772368f;
    constexpr float quarterFirst = 1.57080078125f;
    constexpr float quarterRest = -4.4544551034e-6f;
    constexpr float roundingShift = 12582912.0f;

    // As lane::roundToWhole, keeping the sum in between: its lowest bits are those of q.
    const T shifted = phase * T(quartersPerRadian) + T(roundingShift);
    const T q = shifted - T(roundingShift);
    const T r = (phase - q * T(quarterFirst)) - q * T(quarterRest);
    const T r2 = r * r;
    const T s = r + r * r2 * (T(-1.6666654611e-1f) + r2 * (T(8.3321608736e-3f) + r2 * T(-1.9515295891e-4f)));
    const T c =
        (T(1.0f) - T(0.5f) * r2) +
        r2 * r2 *
            (T(4.166664568298827e-2f) + r2 * (T(-1.388731625493765e-3f) + r2 * T(2.443315711809948e-5f)));

    // sin(r + q pi/2) is s, c, -s, -c for q = 0, 1, 2, 3 (modulo 4), and the cosine the sine of q + 1: an odd
    // q exchanges the two, and bit 1 of q (of q + 1 for the cosine) turns the sign. Done on the bits, this is
    // a few integer steps instead of comparisons and selections.
    const auto quadrant = lane::bitsOf(shifted);
    using Bits = std::remove_const_t<decltype(quadrant)>;
    const Bits signBit(0x80000000u);
    const auto sBits = lane::bitsOf(s);
    const auto cBits = lane::bitsOf(c);
    const auto exchange = (sBits ^ cBits) & (Bits(0u) - (quadrant & Bits(1u)));
    sine = lane::fromBits(sBits ^ exchange ^ ((quadrant << 30) & signBit));
    cosine = lane::fromBits(cBits ^ exchange ^ (((quadrant + Bits(1u)) << 30) & signBit));
}
} // namespace SpectralMath
