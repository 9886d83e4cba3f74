#pragma once

#include <xsimd/xsimd.hpp>

#include <cstddef>

// Sine and cosine of angles given in turns (1 = a full circle), for double and for xsimd's double batches
// alike. In turns the reduction to a small angle is a subtraction of whole turns and a fold about a quarter
// turn, exact in double, so short Taylor series then give the result for any angle below 2^48 turns. Nothing
// here calls a library function, and everything is inlined: every instruction set gets its own copy of all of
// it.
namespace laneTrigonometry
{
#define MOONSIFT_LANE_INLINE inline __attribute__((always_inline))

template <typename T> struct SineCosine
{
    T sine;
    T cosine;
};

MOONSIFT_LANE_INLINE double pick(bool condition, double whenTrue, double whenFalse) noexcept
{
    return condition ? whenTrue : whenFalse;
}

template <typename Arch>
MOONSIFT_LANE_INLINE xsimd::batch<double, Arch> pick(const xsimd::batch_bool<double, Arch>& condition,
                                                     const xsimd::batch<double, Arch>& whenTrue,
                                                     const xsimd::batch<double, Arch>& whenFalse) noexcept
{
    return xsimd::select(condition, whenTrue, whenFalse);
}

// The nearest integer, ties to even, for |x| below 2^51: adding and removing 1.5 x 2^52 leaves no fraction.
template <typename T> MOONSIFT_LANE_INLINE T nearestInteger(T x) noexcept
{
    const T shift(0x1.8p52);
    return (x + shift) - shift;
}

constexpr double pi = 3.141592653589793238463;
constexpr double twoPi = 2.0 * pi;

// c0 + c1 y + ... + c4 y^4 (+ c5 y^5), summed in pairs (Estrin's order) so that most steps wait on few
// others: the series below are the long chains of the loop filter's design otherwise.
template <typename T>
MOONSIFT_LANE_INLINE T pairwisePolynomial(T y, double c0, double c1, double c2, double c3, double c4) noexcept
{
    const T y2 = y * y;
    return (T(c0) + T(c1) * y) + y2 * (T(c2) + T(c3) * y) + (y2 * y2) * T(c4);
}

template <typename T>
MOONSIFT_LANE_INLINE T pairwisePolynomial(T y, double c0, double c1, double c2, double c3, double c4,
                                          double c5) noexcept
{
    const T y2 = y * y;
    return (T(c0) + T(c1) * y) + y2 * (T(c2) + T(c3) * y) + (y2 * y2) * (T(c4) + T(c5) * y);
}

// For |x| <= pi / 4: the first terms left out are below 3e-14 (sine) and 4e-13 (cosine) there.
template <typename T> MOONSIFT_LANE_INLINE T sineSeries(T x) noexcept
{
    const T x2 = x * x;
    return x + (x * x2) * pairwisePolynomial(x2, -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0,
                                             -1.0 / 39916800.0, 1.0 / 6227020800.0);
}

template <typename T> MOONSIFT_LANE_INLINE T cosineSeries(T x) noexcept
{
    const T x2 = x * x;
    return T(1.0) + x2 * pairwisePolynomial(x2, -0.5, 1.0 / 24.0, -1.0 / 720.0, 1.0 / 40320.0,
                                            -1.0 / 3628800.0, 1.0 / 479001600.0);
}

// Of any angle: folded into [0, 1/4] turn, and there 1 - 2 sin^2 of half the angle, to within 2e-13.
template <typename T> MOONSIFT_LANE_INLINE T cosineOfTurns(T turns) noexcept
{
    const T offset = turns - nearestInteger(turns);
    const T half = pick(offset < T(0.0), -offset, offset); // in [0, 1/2]
    const auto beyondQuarter = half > T(0.25);
    const T folded = pick(beyondQuarter, T(0.5) - half, half);
    const T s = sineSeries(folded * T(pi));
    const T cosine = T(1.0) - T(2.0) * s * s;
    return pick(beyondQuarter, -cosine, cosine);
}

// Of an angle in [0, 1/4] turn, from the series at half the angle, to within 1e-12.
template <typename T> MOONSIFT_LANE_INLINE SineCosine<T> sineCosineOfQuarterTurn(T turns) noexcept
{
    const T halfAngle = turns * T(pi);
    const T s = sineSeries(halfAngle);
    const T c = cosineSeries(halfAngle);
    return {T(2.0) * s * c, T(1.0) - T(2.0) * s * s};
}

// To within 1e-7, as a float sine is: the angle is folded into a quarter turn either side of 0.
template <typename T> MOONSIFT_LANE_INLINE T roughSineOfTurns(T turns) noexcept
{
    const T half = turns - nearestInteger(turns); // in [-1/2, 1/2]
    const T folded = pick(half > T(0.25), T(0.5) - half, pick(half < T(-0.25), T(-0.5) - half, half));
    const T x = folded * T(twoPi);
    const T x2 = x * x;
    // The first term left out is below 6e-8 at pi / 2.
    return x + (x * x2) * pairwisePolynomial(x2, -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0,
                                             -1.0 / 39916800.0);
}

#undef MOONSIFT_LANE_INLINE
} // namespace laneTrigonometry
