#pragma once

// The pitch shifter's per-bin arithmetic over whole arrays, four or two bins at a time.
//
// Magnitude and angle reproduce the C library's float hypot and atan2 bit for bit (the angle by the same
// algorithm, the magnitude by its exact double-precision form); the phase wrap is the shifter's double-
// precision wrap. These feed the phases the shifter accumulates, where a rounding difference can move a bin
// for good. Sine and cosine only rebuild the spectrum from its polar form, where an error stays as small as it
// is: they are float polynomials, within a unit or two in the last place.
namespace SpectralMath
{
// magnitude[k] = hypot(re[k], im[k]) and phase[k] = atan2(im[k], re[k]), in float.
void magnitudesAndPhases(const float* re, const float* im, float* magnitude, float* phase, int n) noexcept;

// The angle congruent to each phase in [-pi, pi): phase - 2 pi floor((phase + pi) / 2 pi), taken in double.
void wrapPhases(const float* phase, float* wrapped, int n) noexcept;

// re[k] = magnitude[k] cos(phase[k]), im[k] = magnitude[k] sin(phase[k]).
void polarToCartesian(const float* magnitude, const float* phase, float* re, float* im, int n) noexcept;

// One value of each, as the array forms compute them: the reference the vector code is checked against.
float magnitude(float re, float im) noexcept;
float phase(float re, float im) noexcept;
float wrapPhase(float phase) noexcept;
float cosine(float phase) noexcept;
float sine(float phase) noexcept;
} // namespace SpectralMath
