#pragma once

#include "VectorArch.h"

// The pitch shifter's 512-point transform of a real frame: forward (unscaled) to the 257 distinct bins of its
// spectrum, and inverse from such a half spectrum back to 512 times the frame, the upper bins implied as the
// mirrored conjugates.
//
// The frame travels as its even and its odd samples, the real and imaginary parts of a complex frame of 256,
// which is transformed as a matrix of 8 rows of 32: transforms of 8 down the columns, columns side by side in
// the vector lanes, then, transposed, transforms of 32 along the rows. The spectrum's two halves are then
// untangled from it. The kernels are templates on the instruction set, instantiated in the pitch frame's
// per-architecture files; the tables are built at construction, and nothing is allocated or locked
// afterwards.
class FrameTransform
{
public:
    static constexpr int order = 9;
    static constexpr int size = 1 << order;
    static constexpr int half = size / 2;
    static constexpr int bins = half + 1;
    // Bin arrays hold this many values, so that loops over them run whole vectors of eight; forward sets what
    // lies past bin 256 to zero.
    static constexpr int paddedBins = 264;

    FrameTransform() noexcept;

    // even, odd: the frame's 256 even and 256 odd samples. re, im: paddedBins values each.
    template <class Arch> void forward(const float* even, const float* odd, float* re, float* im) noexcept;
    // re, im: paddedBins values each, of which bins 0 to 256 are read; the imaginary parts of bins 0 and 256
    // are taken as zero (and set to it), as the real part of a full inverse ignores them. even, odd: 256
    // values each, apart from re and im: 512 times the frame's even and odd samples, where the complex
    // spectrum waits on its way there.
    template <class Arch> void inverse(float* re, float* im, float* even, float* odd) noexcept;

private:
    // The complex frame of 256 as a matrix of 8 rows of 32.
    static constexpr int shortSide = 8;
    static constexpr int longSide = 32;
    // The widest lanes a kernel runs.
    static constexpr int maxWidth = 8;

    // halved: the transform's outputs halved (exactly, as halving is). One body serves both, as the frame's
    // code is already more than the processor's fastest caches keep. y may be x: all of x is read before any
    // of y is written.
    template <class Arch>
    void transformComplex(const float* xr, const float* xi, float* yr, float* yi, bool halved) noexcept;

    // e^(-2 pi i n1 k2 / 256) at 32 k2 + n1: the turn between the column and the row transforms.
    alignas(64) float matrixTurnRe[half];
    alignas(64) float matrixTurnIm[half];
    // The same, halved.
    alignas(64) float halvedTurnRe[half];
    alignas(64) float halvedTurnIm[half];
    // e^(-2 pi i k / 512) for bin k from 1 to 128 (and past it, up to a whole vector), which untangles the
    // even and odd samples' spectra.
    alignas(64) float splitRe[half / 2 + maxWidth];
    alignas(64) float splitIm[half / 2 + maxWidth];

    // A column transform's even outputs, until they are transposed.
    alignas(64) float evenRowsRe[shortSide / 2 * maxWidth];
    alignas(64) float evenRowsIm[shortSide / 2 * maxWidth];
    // The column transforms' turned outputs, output k2 of column n1 at 8 n1 + k2, where the row transforms
    // then work.
    alignas(64) float columnsRe[half];
    alignas(64) float columnsIm[half];
};
