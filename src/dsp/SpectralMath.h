#pragma once

#include <cmath>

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

// The angle congruent to phase in [-pi, pi): phase - 2 pi floor((phase + pi) / 2 pi), taken in double.
// Inline, so that the shifter's loop over the bins vectorises around it (on processors with a vector floor).
inline float wrapPhase(float phase) noexcept
{
    constexpr double pi = 3.141592653589793238462643383279502884;
    constexpr double twoPi = 2.0 * pi;
    // Multiplying by the reciprocal instead of dividing changes a quotient's rounding only where it lies
    // within a unit in the last place of a whole number, that is for a phase within some 10^-16 of an odd
    // multiple of pi, which no float near enough to be wrapped here is.
    constexpr double turnsPerRadian = 1.0 / twoPi;
    const double p = phase;
    return (float)(p - twoPi * std::floor((p + pi) * turnsPerRadian));
}
} // namespace SpectralMath
