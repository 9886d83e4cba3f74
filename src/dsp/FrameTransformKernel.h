#pragma once

// The transform's kernels, for the per-architecture files that instantiate them (see VectorArch.h).

#include "FrameTransform.h"

#include <type_traits>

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

// AVX2's two halves of four lanes recombined: a becomes a's lower half then b's, b a's upper half then b's.
// One permutation each, its pattern an immediate; SSE2's four lanes have no halves.
template <class Arch> void exchangeHalves(Lanes<Arch>& a, Lanes<Arch>& b) noexcept
{
    static_assert(std::is_same_v<Arch, Avx2>);
    const Lanes<Arch> lower = _mm256_permute2f128_ps(a, b, 0x20);
    b = _mm256_permute2f128_ps(a, b, 0x31);
    a = lower;
}

// Transposes a square of rows (as many as there are lanes) in place: row i lane j becomes row j lane i.
// Interleaving neighbours' lanes, then neighbouring pairs of lanes, transposes each group of four lanes; with
// eight lanes (where the interleaves stay within each half) the halves are then exchanged between row j and
// row j + 4.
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
        for (int j = 0; j < 4; ++j)
            exchangeHalves<Arch>(rows[j], rows[j + 4]);
}

// e^(-2 pi i p / 32) for p = 0 to 21, the turns inside a transform of 32.
constexpr float thirtySecondRe[] = {1.000000000f,  0.980785280f,  0.923879533f,  0.831469612f,  0.707106781f,
                                    0.555570233f,  0.382683432f,  0.195090322f,  0.000000000f,  -0.195090322f,
                                    -0.382683432f, -0.555570233f, -0.707106781f, -0.831469612f, -0.923879533f,
                                    -0.980785280f, -1.000000000f, -0.980785280f, -0.923879533f, -0.831469612f,
                                    -0.707106781f, -0.555570233f};
constexpr float thirtySecondIm[] = {-0.000000000f, -0.195090322f, -0.382683432f, -0.555570233f, -0.707106781f,
                                    -0.831469612f, -0.923879533f, -0.980785280f, -1.000000000f, -0.980785280f,
                                    -0.923879533f, -0.831469612f, -0.707106781f, -0.555570233f, -0.382683432f,
                                    -0.195090322f, -0.000000000f, 0.195090322f,  0.382683432f,  0.555570233f,
                                    0.707106781f,  0.831469612f};

// (re, im) times e^(-2 pi i p / 32), p from 0 to 21. A quarter turn is an exchange and a change of sign,
// exact; an odd number of eighths is a sum and a difference scaled by the square root of one half, half the
// products of a full turn.
template <class Arch, int p>
inline __attribute__((always_inline)) void turnByThirtySeconds(Lanes<Arch>& re, Lanes<Arch>& im) noexcept
{
    using L = Lanes<Arch>;
    constexpr float rootHalf = 0.707106781f;
    static_assert(p >= 0 && p <= 21);
    if constexpr (p == 8)
    {
        const auto r = im;
        im = -re;
        re = r;
    }
    else if constexpr (p == 4)
    {
        const auto r = (re + im) * L(rootHalf);
        im = (im - re) * L(rootHalf);
        re = r;
    }
    else if constexpr (p == 12)
    {
        const auto r = (im - re) * L(rootHalf);
        im = (re + im) * L(-rootHalf);
        re = r;
    }
    else if constexpr (p != 0)
    {
        const L wr(thirtySecondRe[p]), wi(thirtySecondIm[p]);
        const auto r = re * wr - im * wi;
        im = re * wi + im * wr;
        re = r;
    }
}

// The forward transform of four points in place.
template <class Arch>
inline __attribute__((always_inline)) void transformFour(Lanes<Arch>& ar, Lanes<Arch>& ai, Lanes<Arch>& br,
                                                         Lanes<Arch>& bi, Lanes<Arch>& cr, Lanes<Arch>& ci,
                                                         Lanes<Arch>& dr, Lanes<Arch>& di) noexcept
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

// An output index known at compile time.
template <int k> using Output = std::integral_constant<int, k>;

// The forward transform of eight points, one transform per lane, point n at in + stride n. Output k goes to
// emit(Output<k>, re, im). The even outputs are the transform of four of x[n] + x[n + 4], the odd ones that
// of (x[n] - x[n + 4]) e^(-2 pi i n/8); each half reads the points afresh rather than keep the other's in
// registers, which eight points would overfill.
template <class Arch, class Emit>
inline __attribute__((always_inline)) void transformEight(const float* inRe, const float* inIm, int stride,
                                                          Emit& emit) noexcept
{
    using L = Lanes<Arch>;
    const auto re = [&](int n) { return L::load_unaligned(inRe + stride * n); };
    const auto im = [&](int n) { return L::load_unaligned(inIm + stride * n); };
    {
        auto ar = re(0) + re(4), ai = im(0) + im(4), br = re(1) + re(5), bi = im(1) + im(5);
        auto cr = re(2) + re(6), ci = im(2) + im(6), dr = re(3) + re(7), di = im(3) + im(7);
        transformFour<Arch>(ar, ai, br, bi, cr, ci, dr, di);
        emit(Output<0>(), ar, ai);
        emit(Output<2>(), br, bi);
        emit(Output<4>(), cr, ci);
        emit(Output<6>(), dr, di);
    }
    auto ar = re(0) - re(4), ai = im(0) - im(4), br = re(1) - re(5), bi = im(1) - im(5);
    auto cr = re(2) - re(6), ci = im(2) - im(6), dr = re(3) - re(7), di = im(3) - im(7);
    turnByThirtySeconds<Arch, 4>(br, bi);
    turnByThirtySeconds<Arch, 8>(cr, ci);
    turnByThirtySeconds<Arch, 12>(dr, di);
    transformFour<Arch>(ar, ai, br, bi, cr, ci, dr, di);
    emit(Output<1>(), ar, ai);
    emit(Output<3>(), br, bi);
    emit(Output<5>(), cr, ci);
    emit(Output<7>(), dr, di);
}

// The first step of a transform of 32, for one j: points j + 8 m (rows j + 8 m, stride apart) through a
// transform of four over m, output k1 turned by j k1 thirty-seconds and put in place of point 8 k1 + j: the
// rows the step read, which no other step reads.
template <class Arch, int j>
inline __attribute__((always_inline)) void firstStepOfThirtyTwo(float* re, float* im, int stride) noexcept
{
    using L = Lanes<Arch>;
    auto ar = L::load_aligned(re + stride * j), ai = L::load_aligned(im + stride * j);
    auto br = L::load_aligned(re + stride * (j + 8)), bi = L::load_aligned(im + stride * (j + 8));
    auto cr = L::load_aligned(re + stride * (j + 16)), ci = L::load_aligned(im + stride * (j + 16));
    auto dr = L::load_aligned(re + stride * (j + 24)), di = L::load_aligned(im + stride * (j + 24));
    transformFour<Arch>(ar, ai, br, bi, cr, ci, dr, di);
    turnByThirtySeconds<Arch, j>(br, bi);
    turnByThirtySeconds<Arch, 2 * j>(cr, ci);
    turnByThirtySeconds<Arch, 3 * j>(dr, di);
    ar.store_aligned(re + stride * j), ai.store_aligned(im + stride * j);
    br.store_aligned(re + stride * (8 + j)), bi.store_aligned(im + stride * (8 + j));
    cr.store_aligned(re + stride * (16 + j)), ci.store_aligned(im + stride * (16 + j));
    dr.store_aligned(re + stride * (24 + j)), di.store_aligned(im + stride * (24 + j));
}

// The forward transform of 32 points, one transform per lane, in natural order: point n = j + 8 m goes
// through a transform of four over m, a turn by j k1 thirty-seconds, and a transform of eight over j, which
// gives output k1 + 4 k2, handed to emit(k, re, im). The points are rows of re and im, stride apart,
// which hold the first step's outputs in between: no step could hold them all in registers.
template <class Arch, class Emit>
inline __attribute__((always_inline)) void transformThirtyTwo(float* re, float* im, int stride,
                                                              Emit&& emit) noexcept
{
    firstStepOfThirtyTwo<Arch, 0>(re, im, stride);
    firstStepOfThirtyTwo<Arch, 1>(re, im, stride);
    firstStepOfThirtyTwo<Arch, 2>(re, im, stride);
    firstStepOfThirtyTwo<Arch, 3>(re, im, stride);
    firstStepOfThirtyTwo<Arch, 4>(re, im, stride);
    firstStepOfThirtyTwo<Arch, 5>(re, im, stride);
    firstStepOfThirtyTwo<Arch, 6>(re, im, stride);
    firstStepOfThirtyTwo<Arch, 7>(re, im, stride);
    // The same code for each k1, kept as a loop: the frame's code already overfills the processor's fastest
    // caches.
    for (int k1 = 0; k1 < 4; ++k1)
    {
        auto emitOutput = [&](auto k2, Lanes<Arch> outRe, Lanes<Arch> outIm)
        { emit(k1 + 4 * decltype(k2)::value, outRe, outIm); };
        transformEight<Arch>(re + stride * 8 * k1, im + stride * 8 * k1, stride, emitOutput);
    }
}
} // namespace FrameTransformKernel

template <class Arch>
void FrameTransform::transformComplex(const float* xr, const float* xi, float* yr, float* yi,
                                      bool halved) noexcept
{
    using namespace FrameTransformKernel;
    using L = Lanes<Arch>;
    constexpr int width = (int)L::size;
    static_assert(shortSide % width == 0 && width <= maxWidth);
    const float* const turnRe = halved ? halvedTurnRe : matrixTurnRe;
    const float* const turnIm = halved ? halvedTurnIm : matrixTurnIm;
    const L firstRowScale(halved ? 0.5f : 1.0f);

    // Point n1 + 32 n2: transforms of 8 over n2, one column n1 per lane. Output k2 of column n1, turned by
    // n1 k2 / 256, is transposed with the other columns of its lanes to 8 n1 + k2, so that k2 runs along the
    // lanes. The odd outputs, the last four made, are held while the even ones wait in memory.
    for (int n1 = 0; n1 < longSide; n1 += width)
    {
        L oddRe[shortSide / 2], oddIm[shortSide / 2];
        auto emit = [&](auto k2, L re, L im)
        {
            const int at = longSide * k2 + n1;
            if constexpr (k2 != 0)
            {
                const auto wr = L::load_aligned(turnRe + at), wi = L::load_aligned(turnIm + at);
                const auto r = re * wr - im * wi;
                im = re * wi + im * wr;
                re = r;
            }
            else
            {
                re = re * firstRowScale;
                im = im * firstRowScale;
            }
            if constexpr (k2 % 2 == 0)
            {
                re.store_aligned(evenRowsRe + width * (k2 / 2));
                im.store_aligned(evenRowsIm + width * (k2 / 2));
            }
            else
            {
                oddRe[k2 / 2] = re;
                oddIm[k2 / 2] = im;
            }
        };
        transformEight<Arch>(xr + n1, xi + n1, longSide, emit);

        const auto transposeInto = [&](const float* evenRows, const L* oddRows, float* columns, int k2)
        {
            L rows[(size_t)width];
            for (int lane = 0; lane < width; lane += 2)
            {
                rows[lane] = L::load_aligned(evenRows + width * ((k2 + lane) / 2));
                rows[lane + 1] = oddRows[(k2 + lane) / 2];
            }
            transposeSquare<Arch>(rows);
            for (int lane = 0; lane < width; ++lane)
                rows[lane].store_aligned(columns + shortSide * (n1 + lane) + k2);
        };
        for (int k2 = 0; k2 < shortSide; k2 += width)
        {
            transposeInto(evenRowsRe, oddRe, columnsRe, k2);
            transposeInto(evenRowsIm, oddIm, columnsIm, k2);
        }
    }

    // Then transforms of 32 over n1, one k2 per lane, give output k2 + 8 k1.
    for (int k2 = 0; k2 < shortSide; k2 += width)
        transformThirtyTwo<Arch>(columnsRe + k2, columnsIm + k2, shortSide,
                                 [&](int k1, L re, L im)
                                 {
                                     re.store_unaligned(yr + shortSide * k1 + k2);
                                     im.store_unaligned(yi + shortSide * k1 + k2);
                                 });
}

template <class Arch>
void FrameTransform::forward(const float* even, const float* odd, float* re, float* im) noexcept
{
    using namespace FrameTransformKernel;
    using L = Lanes<Arch>;
    constexpr int width = (int)L::size;
    static_assert(half % width == 0 && (paddedBins - half) % width == 0);

    // Half the complex spectrum, Z / 2, in the bins' place: the halves the split takes, folded into the turns
    // between the passes.
    transformComplex<Arch>(even, odd, re, im, true);

    // With Z the complex spectrum, bin k is E + e^(-2 pi i k/512) O, with E = (Z[k] + conj Z[256-k]) / 2 and
    // O = (Z[k] - conj Z[256-k]) / 2i, made of the halves above: the even samples' spectrum and the odd
    // samples', turned by half a sample. Bin 256-k is then conj(E - e^(-2 pi i k/512) O), so each turn serves
    // two bins, each pair read and written in its own place. Bins 1 to 128 go with 255 down to 128 (bin 128
    // is its own mirror, made twice alike); bins 0 and 256 both come from Z[0].
    const float zeroRe = re[0], zeroIm = im[0];
    for (int k = half; k < paddedBins; k += width)
    {
        L(0.0f).store_unaligned(re + k);
        L(0.0f).store_unaligned(im + k);
    }
    re[0] = 2.0f * (zeroRe + zeroIm);
    im[0] = 0.0f;
    re[half] = 2.0f * (zeroRe - zeroIm);
    for (int k = 1; k <= half / 2; k += width)
    {
        const int mirror = half - k - (width - 1);
        const auto a = L::load_unaligned(re + k);
        const auto b = L::load_unaligned(im + k);
        const auto c = reversed<Arch>(L::load_unaligned(re + mirror));
        const auto d = reversed<Arch>(L::load_unaligned(im + mirror));
        const auto evenRe = a + c, evenIm = b - d;
        const auto oddRe = b + d, oddIm = c - a;
        const auto wr = L::load_unaligned(splitRe + k), wi = L::load_unaligned(splitIm + k);
        const auto turnRe = wr * oddRe - wi * oddIm, turnIm = wr * oddIm + wi * oddRe;
        (evenRe + turnRe).store_unaligned(re + k);
        (evenIm + turnIm).store_unaligned(im + k);
        reversed<Arch>(evenRe - turnRe).store_unaligned(re + mirror);
        reversed<Arch>(turnIm - evenIm).store_unaligned(im + mirror);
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
    // turned by e^(+2 pi i k/512). Twice the first, E, plus i times twice the second, O, transformed back, is
    // 512 times the frame, even samples in the real parts and odd ones in the imaginary. Z[256-k] is then
    // conj(E - i O), so each turn serves two points. Z waits where the frame will be: points 1 to 128 go with
    // 255 down to 128, and Z[0] comes from bins 0 and 256.
    even[0] = re[0] + re[half];
    odd[0] = re[0] - re[half];
    for (int k = 1; k <= half / 2; k += width)
    {
        const int mirror = half - k - (width - 1);
        const auto a = L::load_unaligned(re + k);
        const auto b = L::load_unaligned(im + k);
        const auto c = reversed<Arch>(L::load_unaligned(re + mirror));
        const auto d = reversed<Arch>(L::load_unaligned(im + mirror));
        const auto evenRe = a + c, evenIm = b - d;
        const auto diffRe = a - c, diffIm = b + d;
        const auto wr = L::load_unaligned(splitRe + k), wi = L::load_unaligned(splitIm + k);
        const auto oddRe = diffRe * wr + diffIm * wi;
        const auto oddIm = diffIm * wr - diffRe * wi;
        (evenRe - oddIm).store_unaligned(even + k);
        (evenIm + oddRe).store_unaligned(odd + k);
        reversed<Arch>(evenRe + oddIm).store_unaligned(even + mirror);
        reversed<Arch>(oddRe - evenIm).store_unaligned(odd + mirror);
    }
    // The inverse transform is the forward one with real and imaginary parts swapped on the way in and out;
    // it reads all of Z before it writes any of the frame.
    transformComplex<Arch>(odd, even, odd, even, false);
}
