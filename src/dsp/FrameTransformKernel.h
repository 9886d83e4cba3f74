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

// Lane i of the result is lane i + n/2 (modulo n) of x: the two halves exchanged.
struct HalvesExchanged
{
    static constexpr uint64_t get(uint64_t i, uint64_t n) noexcept { return (i + n / 2) % n; }
};

// True in the lower half of the lanes.
struct LowerHalf
{
    static constexpr bool get(unsigned i, unsigned n) noexcept { return i < n / 2; }
};

// Transposes a square of rows (as many as there are lanes) in place: row i lane j becomes row j lane i.
// Interleaving neighbours' lanes, then neighbouring pairs of lanes, transposes each group of four lanes; with
// eight lanes (where the interleaves stay within each half) the halves are then exchanged between row j and
// row j + 4. Inlined, as the sixteen-point steps are, so that the rows stay in registers.
template <class Arch> inline __attribute__((always_inline)) void transposeSquare(Lanes<Arch>* rows) noexcept
{
    using L = Lanes<Arch>;
    using Pairs = xsimd::batch<double, Arch>;
    constexpr int width = (int)L::size;
    static_assert(width == 4 || width == 8);
    for (int group = 0; group < width; group += 4)
    {
        L* r = rows + group;
        const L t0 = xsimd::zip_lo(r[0], r[1]), t1 = xsimd::zip_hi(r[0], r[1]);
        const L t2 = xsimd::zip_lo(r[2], r[3]), t3 = xsimd::zip_hi(r[2], r[3]);
        const auto p0 = xsimd::bitwise_cast<Pairs>(t0), p1 = xsimd::bitwise_cast<Pairs>(t1);
        const auto p2 = xsimd::bitwise_cast<Pairs>(t2), p3 = xsimd::bitwise_cast<Pairs>(t3);
        r[0] = xsimd::bitwise_cast<L>(xsimd::zip_lo(p0, p2));
        r[1] = xsimd::bitwise_cast<L>(xsimd::zip_hi(p0, p2));
        r[2] = xsimd::bitwise_cast<L>(xsimd::zip_lo(p1, p3));
        r[3] = xsimd::bitwise_cast<L>(xsimd::zip_hi(p1, p3));
    }
    if constexpr (width == 8)
    {
        // As whole numbers, in pairs of lanes: the exchange and the selection then take their pattern as an
        // immediate, where for floats each would hold a pattern in a register.
        using Bits = xsimd::batch<uint64_t, Arch>;
        constexpr auto exchange = xsimd::make_batch_constant<Bits, HalvesExchanged>();
        constexpr auto lower = xsimd::make_batch_bool_constant<Bits, LowerHalf>();
        for (int j = 0; j < 4; ++j)
        {
            const auto a = xsimd::bitwise_cast<Bits>(rows[j]), b = xsimd::bitwise_cast<Bits>(rows[j + 4]);
            rows[j] = xsimd::bitwise_cast<L>(xsimd::select(lower, a, xsimd::swizzle(b, exchange)));
            rows[j + 4] = xsimd::bitwise_cast<L>(xsimd::select(lower, xsimd::swizzle(a, exchange), b));
        }
    }
}

// e^(-2 pi i p / 16) for p = 0 to 9, the turns inside a transform of 16.
constexpr float sixteenthRe[] = {1.0f,          0.923879533f,  0.707106781f,  0.382683432f, 0.0f,
                                 -0.382683432f, -0.707106781f, -0.923879533f, -1.0f,        -0.923879533f};
constexpr float sixteenthIm[] = {-0.0f,         -0.382683432f, -0.707106781f, -0.923879533f, -1.0f,
                                 -0.923879533f, -0.707106781f, -0.382683432f, -0.0f,         0.382683432f};

// (re, im) times e^(-2 pi i p / 16). A quarter turn is an exchange and a change of sign, exact and without
// the two constants a full product would hold in registers.
template <class Arch> void turnBySixteenths(Lanes<Arch>& re, Lanes<Arch>& im, int p) noexcept
{
    if (p == 0)
        return;
    if (p == 4)
    {
        const auto r = im;
        im = -re;
        re = r;
        return;
    }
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

// The forward transform of sixteen points, one transform per lane, in natural order: point n = j + 4 m goes
// through a transform of four over m, a turn by j k1 sixteenths, and a transform of four over j, which gives
// output k1 + 4 k2. Each step holds only four points at once. Inlined, so that its points pass through
// registers rather than through the caller's arrays.
template <class Arch>
inline __attribute__((always_inline)) void transformSixteen(const Lanes<Arch>* inRe, const Lanes<Arch>* inIm,
                                                            Lanes<Arch>* outRe, Lanes<Arch>* outIm) noexcept
{
    Lanes<Arch> turnedRe[16], turnedIm[16];
    for (int j = 0; j < 4; ++j)
    {
        auto ar = inRe[j], ai = inIm[j], br = inRe[j + 4], bi = inIm[j + 4];
        auto cr = inRe[j + 8], ci = inIm[j + 8], dr = inRe[j + 12], di = inIm[j + 12];
        transformFour<Arch>(ar, ai, br, bi, cr, ci, dr, di);
        turnBySixteenths<Arch>(br, bi, j);
        turnBySixteenths<Arch>(cr, ci, 2 * j);
        turnBySixteenths<Arch>(dr, di, 3 * j);
        // Output k1 of column j, at 4 k1 + j.
        turnedRe[j] = ar, turnedIm[j] = ai;
        turnedRe[4 + j] = br, turnedIm[4 + j] = bi;
        turnedRe[8 + j] = cr, turnedIm[8 + j] = ci;
        turnedRe[12 + j] = dr, turnedIm[12 + j] = di;
    }
    for (int k1 = 0; k1 < 4; ++k1)
    {
        auto ar = turnedRe[4 * k1], ai = turnedIm[4 * k1], br = turnedRe[4 * k1 + 1],
             bi = turnedIm[4 * k1 + 1];
        auto cr = turnedRe[4 * k1 + 2], ci = turnedIm[4 * k1 + 2], dr = turnedRe[4 * k1 + 3],
             di = turnedIm[4 * k1 + 3];
        transformFour<Arch>(ar, ai, br, bi, cr, ci, dr, di);
        outRe[k1] = ar, outIm[k1] = ai;
        outRe[k1 + 4] = br, outIm[k1 + 4] = bi;
        outRe[k1 + 8] = cr, outIm[k1 + 8] = ci;
        outRe[k1 + 12] = dr, outIm[k1 + 12] = di;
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

    // Point n1 + 16 n2: transforms of 16 over n2, one column n1 per lane. Output k2 of column n1, turned by
    // n1 k2 / 256, goes to 16 n1 + k2, a square of lanes at a time transposed into rows.
    for (int n1 = 0; n1 < side; n1 += width)
    {
        L pointsRe[side], pointsIm[side], re[side], im[side];
        for (int n2 = 0; n2 < side; ++n2)
        {
            pointsRe[n2] = L::load_unaligned(xr + side * n2 + n1);
            pointsIm[n2] = L::load_unaligned(xi + side * n2 + n1);
        }
        transformSixteen<Arch>(pointsRe, pointsIm, re, im);
        for (int k2 = 0; k2 < side; k2 += width)
        {
            transposeSquare<Arch>(re + k2);
            transposeSquare<Arch>(im + k2);
            for (int lane = 0; lane < width; ++lane)
            {
                const int at = side * (n1 + lane) + k2;
                const auto wr = L::load_aligned(matrixTurnRe + at);
                const auto wi = L::load_aligned(matrixTurnIm + at);
                const auto r = re[k2 + lane], i = im[k2 + lane];
                (r * wr - i * wi).store_aligned(columnsRe + at);
                (r * wi + i * wr).store_aligned(columnsIm + at);
            }
        }
    }

    // Then transforms of 16 over n1, one k2 per lane, give output k2 + 16 k1.
    for (int k2 = 0; k2 < side; k2 += width)
    {
        L pointsRe[side], pointsIm[side], re[side], im[side];
        for (int n1 = 0; n1 < side; ++n1)
        {
            pointsRe[n1] = L::load_aligned(columnsRe + side * n1 + k2);
            pointsIm[n1] = L::load_aligned(columnsIm + side * n1 + k2);
        }
        transformSixteen<Arch>(pointsRe, pointsIm, re, im);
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
    static_assert(half % width == 0 && paddedBins - half <= splitRoom);

    transformComplex<Arch>(even, odd, complexRe, complexIm);
    // Bin 0 pairs with Z[256], which is Z[0].
    complexRe[half] = complexRe[0];
    complexIm[half] = complexIm[0];

    // With Z the complex spectrum, bin k is E + e^(-2 pi i k/512) O, with E = (Z[k] + conj Z[256-k]) / 2 and
    // O = (Z[k] - conj Z[256-k]) / 2i: the even samples' spectrum and the odd samples', turned by half a
    // sample. Bin 256-k is then conj(E - e^(-2 pi i k/512) O), so each turn serves two bins.
    for (int k = half; k < paddedBins; k += width)
    {
        L(0.0f).store_unaligned(re + k);
        L(0.0f).store_unaligned(im + k);
    }
    const L halfOf(0.5f);
    for (int k = 0; k < half / 2; k += width)
    {
        const int mirror = half - k - (width - 1);
        const auto a = L::load_aligned(complexRe + k);
        const auto b = L::load_aligned(complexIm + k);
        const auto c = reversed<Arch>(L::load_unaligned(complexRe + mirror));
        const auto d = reversed<Arch>(L::load_unaligned(complexIm + mirror));
        // Halved once at the end rather than each part: the same floats, as halving is exact.
        const auto evenRe = a + c, evenIm = b - d;
        const auto oddRe = b + d, oddIm = c - a;
        const auto wr = L::load_aligned(splitRe + k), wi = L::load_aligned(splitIm + k);
        const auto turnedRe = wr * oddRe - wi * oddIm, turnedIm = wr * oddIm + wi * oddRe;
        ((evenRe + turnedRe) * halfOf).store_unaligned(re + k);
        ((evenIm + turnedIm) * halfOf).store_unaligned(im + k);
        reversed<Arch>((evenRe - turnedRe) * halfOf).store_unaligned(re + mirror);
        reversed<Arch>((turnedIm - evenIm) * halfOf).store_unaligned(im + mirror);
    }
    // Bin 128 is its own mirror, and its turn a quarter: it is conj Z[128].
    re[half / 2] = complexRe[half / 2];
    im[half / 2] = -complexIm[half / 2];
}

template <class Arch> void FrameTransform::inverse(float* re, float* im, float* even, float* odd) noexcept
{
    using namespace FrameTransformKernel;
    using L = Lanes<Arch>;
    constexpr int width = (int)L::size;

    im[0] = 0.0f;
    im[half] = 0.0f;
    // The even samples' spectrum is (X[k] + conj X[256-k]) / 2, the odd samples' (X[k] - conj X[256-k]) / 2
    // turned by e^(+2 pi i k/512). Twice the first, E, plus i times twice the second, O, transformed back, is
    // 512 times the frame, even samples in the real parts and odd ones in the imaginary. Z[256-k] is then
    // conj(E - i O), so each turn serves two points.
    for (int k = 0; k < half / 2; k += width)
    {
        const int mirror = half - k - (width - 1);
        const auto a = L::load_unaligned(re + k);
        const auto b = L::load_unaligned(im + k);
        const auto c = reversed<Arch>(L::load_unaligned(re + mirror));
        const auto d = reversed<Arch>(L::load_unaligned(im + mirror));
        const auto evenRe = a + c, evenIm = b - d;
        const auto diffRe = a - c, diffIm = b + d;
        const auto wr = L::load_aligned(splitRe + k), wi = L::load_aligned(splitIm + k);
        const auto oddRe = diffRe * wr + diffIm * wi;
        const auto oddIm = diffIm * wr - diffRe * wi;
        (evenRe - oddIm).store_aligned(complexRe + k);
        (evenIm + oddRe).store_aligned(complexIm + k);
        // Z[256] of the first vector lands in the room past the spectrum, which nothing reads.
        reversed<Arch>(evenRe + oddIm).store_unaligned(complexRe + mirror);
        reversed<Arch>(oddRe - evenIm).store_unaligned(complexIm + mirror);
    }
    // Point 128 is its own mirror, and its turn a quarter: it is 2 conj X[128].
    complexRe[half / 2] = 2.0f * re[half / 2];
    complexIm[half / 2] = -2.0f * im[half / 2];
    // The inverse transform is the forward one with real and imaginary parts swapped on the way in and out.
    transformComplex<Arch>(complexIm, complexRe, odd, even);
}
