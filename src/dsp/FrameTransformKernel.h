#pragma once

// The transform's kernels, for the per-architecture files that instantiate them (see VectorArch.h).

#include "FrameTransform.h"

namespace FrameTransformKernel
{
template <class Arch> using Lanes = xsimd::batch<float, Arch>;

// Lane i of the result is lane n - 1 - i of x.
struct Reversed
{
    static constexpr unsigned get(unsigned i, unsigned n) noexcept { return n - 1 - i; }
};

template <class Arch> Lanes<Arch> reversed(const Lanes<Arch>& x) noexcept
{
    return xsimd::swizzle(x, xsimd::make_batch_constant<xsimd::batch<uint32_t, Arch>, Reversed>());
}

// e^(-2 pi i p / 16) for p = 0 to 9, the turns inside a transform of 16.
constexpr float sixteenthRe[] = {1.0f,          0.923879533f,  0.707106781f,  0.382683432f, 0.0f,
                                 -0.382683432f, -0.707106781f, -0.923879533f, -1.0f,        -0.923879533f};
constexpr float sixteenthIm[] = {-0.0f,         -0.382683432f, -0.707106781f, -0.923879533f, -1.0f,
                                 -0.923879533f, -0.707106781f, -0.382683432f, -0.0f,         0.382683432f};

// (re, im) times e^(-2 pi i p / 16).
template <class Arch> void turnBySixteenths(Lanes<Arch>& re, Lanes<Arch>& im, int p) noexcept
{
    if (p == 0)
        return;
    const Lanes<Arch> wr(sixteenthRe[p]), wi(sixteenthIm[p]);
    const auto r = re * wr - im * wi;
    im = re * wi + im * wr;
    re = r;
}

// The forward transform of four points in place.
template <class Arch>
void transformFour(Lanes<Arch>& ar, Lanes<Arch>& ai, Lanes<Arch>& br, Lanes<Arch>& bi, Lanes<Arch>& cr,
                   Lanes<Arch>& ci, Lanes<Arch>& dr, Lanes<Arch>& di) noexcept
{
    const auto sumAcR = ar + cr, sumAcI = ai + ci;
    const auto diffAcR = ar - cr, diffAcI = ai - ci;
    const auto sumBdR = br + dr, sumBdI = bi + di;
    const auto diffBdR = br - dr, diffBdI = bi - di;
    ar = sumAcR + sumBdR;
    ai = sumAcI + sumBdI;
    // Output 1 is (a - c) - i (b - d), output 3 (a - c) + i (b - d).
    br = diffAcR + diffBdI;
    bi = diffAcI - diffBdR;
    cr = sumAcR - sumBdR;
    ci = sumAcI - sumBdI;
    dr = diffAcR - diffBdI;
    di = diffAcI + diffBdR;
}

// The forward transform of sixteen points, one transform per lane, in place and in natural order: point
// n = j + 4 m goes through a transform of four over m, a turn by j k1 sixteenths, and a transform of four
// over j, which gives output k1 + 4 k2.
template <class Arch> void transformSixteen(Lanes<Arch>* re, Lanes<Arch>* im) noexcept
{
    for (int j = 0; j < 4; ++j)
    {
        transformFour<Arch>(re[j], im[j], re[j + 4], im[j + 4], re[j + 8], im[j + 8], re[j + 12], im[j + 12]);
        for (int k1 = 1; k1 < 4; ++k1)
            turnBySixteenths<Arch>(re[j + 4 * k1], im[j + 4 * k1], j * k1);
    }
    // Now point j + 4 k1 holds the turned output k1 of column j.
    Lanes<Arch> outRe[16], outIm[16];
    for (int k1 = 0; k1 < 4; ++k1)
    {
        auto* r = re + 4 * k1;
        auto* i = im + 4 * k1;
        transformFour<Arch>(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3]);
        for (int k2 = 0; k2 < 4; ++k2)
        {
            outRe[k1 + 4 * k2] = r[k2];
            outIm[k1 + 4 * k2] = i[k2];
        }
    }
    for (int k = 0; k < 16; ++k)
    {
        re[k] = outRe[k];
        im[k] = outIm[k];
    }
}
} // namespace FrameTransformKernel

template <class Arch>
void FrameTransform::transformComplex(const float* xr, const float* xi, float* yr, float* yi) noexcept
{
    using namespace FrameTransformKernel;
    using L = Lanes<Arch>;
    constexpr int width = (int)L::size;
    static_assert(side % width == 0);

    // Point n1 + 16 n2: transforms of 16 over n2, one column n1 per lane; output k2 of column n1 goes to
    // 16 k2 + n1.
    for (int n1 = 0; n1 < side; n1 += width)
    {
        L re[side], im[side];
        for (int n2 = 0; n2 < side; ++n2)
        {
            re[n2] = L::load_unaligned(xr + side * n2 + n1);
            im[n2] = L::load_unaligned(xi + side * n2 + n1);
        }
        transformSixteen<Arch>(re, im);
        for (int k2 = 0; k2 < side; ++k2)
        {
            re[k2].store_aligned(columnsRe + side * k2 + n1);
            im[k2].store_aligned(columnsIm + side * k2 + n1);
        }
    }

    // Then for each k2, one per lane, the column outputs turned by n1 k2 / 256 and transformed over n1 give
    // output k2 + 16 k1.
    for (int k2 = 0; k2 < side; k2 += width)
    {
        const auto rowStarts = xsimd::batch<int32_t, Arch>::load_aligned(columnStarts + k2);
        L re[side], im[side];
        for (int n1 = 0; n1 < side; ++n1)
        {
            const auto r = L::gather(columnsRe + n1, rowStarts);
            const auto i = L::gather(columnsIm + n1, rowStarts);
            const auto wr = L::load_aligned(matrixTurnRe + side * n1 + k2);
            const auto wi = L::load_aligned(matrixTurnIm + side * n1 + k2);
            re[n1] = r * wr - i * wi;
            im[n1] = r * wi + i * wr;
        }
        transformSixteen<Arch>(re, im);
        for (int k1 = 0; k1 < side; ++k1)
        {
            re[k1].store_unaligned(yr + side * k1 + k2);
            im[k1].store_unaligned(yi + side * k1 + k2);
        }
    }
}

template <class Arch>
void FrameTransform::forward(const float* even, const float* odd, float* re, float* im) noexcept
{
    using namespace FrameTransformKernel;
    using L = Lanes<Arch>;
    constexpr int width = (int)L::size;
    static_assert(paddedBins % width == 0 && wrapMargin >= width);

    transformComplex<Arch>(even, odd, complexRe + wrapMargin, complexIm + wrapMargin);
    for (int i = 0; i < wrapMargin; ++i)
    {
        complexRe[i] = complexRe[half + i];
        complexIm[i] = complexIm[half + i];
        complexRe[wrapMargin + half + i] = complexRe[wrapMargin + i];
        complexIm[wrapMargin + half + i] = complexIm[wrapMargin + i];
    }

    // With Z the complex spectrum, bin k is (Z[k] + conj Z[256-k]) / 2 + e^(-2 pi i k/512) (Z[k] - conj
    // Z[256-k]) / 2i: the even samples' spectrum and the odd samples', turned by half a sample.
    const L halfOf(0.5f);
    for (int k = 0; k < paddedBins; k += width)
    {
        const auto a = L::load_aligned(complexRe + wrapMargin + k);
        const auto b = L::load_aligned(complexIm + wrapMargin + k);
        const auto c = reversed<Arch>(L::load_unaligned(complexRe + wrapMargin + half - k - (width - 1)));
        const auto d = reversed<Arch>(L::load_unaligned(complexIm + wrapMargin + half - k - (width - 1)));
        const auto evenRe = (a + c) * halfOf, evenIm = (b - d) * halfOf;
        const auto oddRe = (b + d) * halfOf, oddIm = (c - a) * halfOf;
        const auto wr = L::load_aligned(splitRe + k), wi = L::load_aligned(splitIm + k);
        (evenRe + (wr * oddRe - wi * oddIm)).store_unaligned(re + k);
        (evenIm + (wr * oddIm + wi * oddRe)).store_unaligned(im + k);
    }
}

template <class Arch> void FrameTransform::inverse(float* re, float* im, float* even, float* odd) noexcept
{
    using namespace FrameTransformKernel;
    using L = Lanes<Arch>;
    constexpr int width = (int)L::size;

    im[0] = 0.0f;
    im[half] = 0.0f;
    // The even samples' spectrum is (X[k] + conj X[256-k]) / 2, the odd samples' (X[k] - conj X[256-k]) / 2
    // turned by e^(+2 pi i k/512). Twice the first plus i times twice the second, transformed back, is 512
    // times the frame, even samples in the real parts and odd ones in the imaginary.
    for (int k = 0; k < half; k += width)
    {
        const auto a = L::load_unaligned(re + k);
        const auto b = L::load_unaligned(im + k);
        const auto c = reversed<Arch>(L::load_unaligned(re + half - k - (width - 1)));
        const auto d = reversed<Arch>(L::load_unaligned(im + half - k - (width - 1)));
        const auto evenRe = a + c, evenIm = b - d;
        const auto diffRe = a - c, diffIm = b + d;
        const auto wr = L::load_aligned(splitRe + k), wi = L::load_aligned(splitIm + k);
        const auto oddRe = diffRe * wr + diffIm * wi;
        const auto oddIm = diffIm * wr - diffRe * wi;
        (evenRe - oddIm).store_aligned(complexRe + wrapMargin + k);
        (evenIm + oddRe).store_aligned(complexIm + wrapMargin + k);
    }
    // The inverse transform is the forward one with real and imaginary parts swapped on the way in and out.
    transformComplex<Arch>(complexIm + wrapMargin, complexRe + wrapMargin, odd, even);
}
