#pragma once

#include <cstdint>

// The pitch shifter's per-bin arithmetic, over whole arrays that the compiler works four or eight bins at a
// time.
//
// Magnitude and angle reproduce the C library's float hypot and atan2 bit for bit (the angle by the same
// algorithm, the magnitude by its exact double-precision form); the phase wrap is the shifter's double-
// precision wrap. These feed the phases the shifter accumulates, where a rounding difference can move a bin
// for good. Sine and cosine only rebuild the spectrum from its polar form, where an error stays as small as
// it is: they are float polynomials, within a unit or two in the last place.
namespace SpectralMath
{
// magnitude[k] = hypot(re[k], im[k]) and phase[k] = atan2(im[k], re[k]), in float.
void magnitudesAndPhases(const float* re, const float* im, float* magnitude, float* phase, int n) noexcept;

// re[k] = magnitude[k] cos(phase[k]), im[k] = magnitude[k] sin(phase[k]).
void polarToCartesian(const float* magnitude, const float* phase, float* re, float* im, int n) noexcept;

// One value of each, as the array forms compute them: the reference the vector code is checked against.
float magnitude(float re, float im) noexcept;
float phase(float re, float im) noexcept;
float cosine(float phase) noexcept;
float sine(float phase) noexcept;

// The angle congruent to phase in [-pi, pi): phase - 2 pi floor((phase + pi) / 2 pi), taken in double. Inline
// and without branches, so that the shifter's loop over the bins vectorises around it: the floor is a
// truncation corrected downwards, and a quotient beyond a billion turns (only a phase that is not a number or
// infinite) counts as none before it is truncated.
inline float wrapPhase(float phase) noexcept
{
    constexpr double pi = 3.141592653589793238462643383279502884;
    constexpr double twoPi = 2.0 * pi;
    const double p = phase;
    // Multiplying by the reciprocal instead of dividing changes a quotient's rounding only where it lies
    // within a unit in the last place of a whole number, that is for a phase within some 10^-16 of an odd
    // multiple of pi, which no float near enough to be wrapped here is.
    constexpr double turnsPerRadian = 1.0 / twoPi;
    const double turns = (p + pi) * turnsPerRadian;
    const double bounded = (turns > -1.0e9) & (turns < 1.0e9) ? turns : 0.0;
    const auto truncated = (double)(std::int32_t)bounded;
    const double floored = truncated - (truncated > bounded ? 1.0 : 0.0);
    return (float)(p - twoPi * floored);
}
} // namespace SpectralMath
