#pragma once

#include <xsimd/xsimd.hpp>

// Sine and cosine of angles given in turns (1 = a full circle), for double and for xsimd's double batches
// alike. In turns the reduction to within an eighth of a turn is a subtraction of whole quarter turns, exact
// in double, so the short Taylor series below give the double result to about 1e-14 for any angle below
// 2^48 turns. Nothing here calls a library function: every instruction set gets its own copy of all of it.
namespace laneTrigonometry
{
template <typename T> struct SineCosine
{
    T sine;
    T cosine;
};

inline double pick(bool condition, double whenTrue, double whenFalse) noexcept
{
    return condition ? whenTrue : whenFalse;
}

template <typename Arch>
xsimd::batch<double, Arch> pick(const xsimd::batch_bool<double, Arch>& condition,
                                const xsimd::batch<double, Arch>& whenTrue,
                                const xsimd::batch<double, Arch>& whenFalse) noexcept
{
    return xsimd::select(condition, whenTrue, whenFalse);
}

// The nearest integer, ties to even, for |x| below 2^51: adding and removing 1.5 x 2^52 leaves no fraction.
template <typename T> T nearestInteger(T x) noexcept
{
    const T shift(0x1.8p52);
    return (x + shift) - shift;
}

template <typename T> SineCosine<T> sineCosineOfTurns(T turns) noexcept
{
    constexpr double twoPi = 6.283185307179586476925;

    const T quarters = nearestInteger(turns * T(4.0));
    const T r = (turns - quarters * T(0.25)) * T(twoPi); // |r| <= pi / 4
    // quarters modulo 4, in 0 to 3: the offset keeps the rounding away from its ties.
    const T quadrant = quarters - T(4.0) * nearestInteger(quarters * T(0.25) - T(0.375));

    // The first terms left out are below 2e-14 (sine) and 1e-15 (cosine) at pi / 4.
    const T r2 = r * r;
    const T sineSeries =
        r + r * r2 *
                (T(-1.0 / 6.0) +
                 r2 * (T(1.0 / 120.0) + r2 * (T(-1.0 / 5040.0) +
                                              r2 * (T(1.0 / 362880.0) + r2 * (T(-1.0 / 39916800.0) +
                                                                              r2 * T(1.0 / 6227020800.0))))));
    const T cosineSeries =
        T(1.0) +
        r2 * (T(-0.5) + r2 * (T(1.0 / 24.0) +
                              r2 * (T(-1.0 / 720.0) +
                                    r2 * (T(1.0 / 40320.0) + r2 * (T(-1.0 / 3628800.0) +
                                                                   r2 * (T(1.0 / 479001600.0) +
                                                                         r2 * T(-1.0 / 87178291200.0)))))));

    // A quarter turn on takes (sine, cosine) to (cosine, -sine).
    const auto odd = (quadrant == T(1.0)) | (quadrant == T(3.0));
    const auto sineNegative = quadrant >= T(2.0);
    const auto cosineNegative = (quadrant == T(1.0)) | (quadrant == T(2.0));
    const T sine = pick(odd, cosineSeries, sineSeries);
    const T cosine = pick(odd, sineSeries, cosineSeries);
    return {pick(sineNegative, -sine, sine), pick(cosineNegative, -cosine, cosine)};
}
} // namespace laneTrigonometry
