#include "FrameTransform.h"

#include "VectorSupport.h"

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;

// The forward transform's radix-4 stages from the innermost out: butterflies per group and the twiddle
// stride.
struct Stage
{
    int length;
    int stride;
};
constexpr std::array<Stage, 4> stageShapes{{{2, 64}, {8, 16}, {32, 4}, {128, 1}}};

// Four butterflies' inputs, one from each quarter of a group, never overlap: telling the compiler so lets it
// run `length` butterflies four at a time. Inlined, so that the stages are built for each processor the
// transform is cloned for.
template <typename Twiddles>
inline __attribute__((always_inline)) void
radix4Group(float* __restrict r0, float* __restrict i0, float* __restrict r1, float* __restrict i1,
            float* __restrict r2, float* __restrict i2, float* __restrict r3, float* __restrict i3,
            const Twiddles& t, int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const auto k = (size_t)i;
        const float s0r = r1[i] * t.re1[k] - i1[i] * t.im1[k];
        const float s0i = r1[i] * t.im1[k] + i1[i] * t.re1[k];
        const float s1r = r2[i] * t.re2[k] - i2[i] * t.im2[k];
        const float s1i = r2[i] * t.im2[k] + i2[i] * t.re2[k];
        const float s2r = r3[i] * t.re3[k] - i3[i] * t.im3[k];
        const float s2i = r3[i] * t.im3[k] + i3[i] * t.re3[k];
        const float s3r = s0r + s2r, s3i = s0i + s2i;
        const float s4r = s0r - s2r, s4i = s0i - s2i;
        const float s5r = r0[i] - s1r, s5i = i0[i] - s1i;
        const float d0r = r0[i] + s1r, d0i = i0[i] + s1i;
        r2[i] = d0r - s3r;
        i2[i] = d0i - s3i;
        r0[i] = d0r + s3r;
        i0[i] = d0i + s3i;
        r1[i] = s5r + s4i;
        i1[i] = s5i - s4r;
        r3[i] = s5r - s4i;
        i3[i] = s5i + s4r;
    }
}

// A whole radix-4 stage, its group length fixed so that every loop has a known count.
template <int length, typename Twiddles>
inline __attribute__((always_inline)) void runRadix4Stage(float* xr, float* xi, const Twiddles& t) noexcept
{
    for (int group = 0; group < FrameTransform::size; group += 4 * length)
    {
        float* r = xr + group;
        float* i = xi + group;
        radix4Group(r, i, r + length, i + length, r + 2 * length, i + 2 * length, r + 3 * length,
                    i + 3 * length, t, length);
    }
}

// One radix-4 Stockham stage of a length-n sub-transform with stride s, turning by e^(+2 pi i/n): every
// butterfly combines four inputs a quarter of n apart and writes four outputs next to each other, each turned
// by its twiddle. The runs over q are contiguous in both buffers.
template <int n, int s, typename Twiddles>
inline __attribute__((always_inline)) void inverseStage(const float* __restrict xr,
                                                        const float* __restrict xi, float* __restrict yr,
                                                        float* __restrict yi, const Twiddles& t) noexcept
{
    constexpr int m = n / 4;
    for (int p = 0; p < m; ++p)
    {
        const auto k = (size_t)p;
        const float w1r = t.re1[k], w1i = t.im1[k];
        const float w2r = t.re2[k], w2i = t.im2[k];
        const float w3r = t.re3[k], w3i = t.im3[k];
        for (int q = 0; q < s; ++q)
        {
            const float ar = xr[q + s * p], ai = xi[q + s * p];
            const float br = xr[q + s * (p + m)], bi = xi[q + s * (p + m)];
            const float cr = xr[q + s * (p + 2 * m)], ci = xi[q + s * (p + 2 * m)];
            const float dr = xr[q + s * (p + 3 * m)], di = xi[q + s * (p + 3 * m)];

            const float apcR = ar + cr, apcI = ai + ci;
            const float amcR = ar - cr, amcI = ai - ci;
            const float bpdR = br + dr, bpdI = bi + di;
            // i (b - d)
            const float jbmdR = di - bi, jbmdI = br - dr;

            const float u1r = amcR + jbmdR, u1i = amcI + jbmdI;
            const float u2r = apcR - bpdR, u2i = apcI - bpdI;
            const float u3r = amcR - jbmdR, u3i = amcI - jbmdI;

            yr[q + s * (4 * p)] = apcR + bpdR;
            yi[q + s * (4 * p)] = apcI + bpdI;
            yr[q + s * (4 * p + 1)] = u1r * w1r - u1i * w1i;
            yi[q + s * (4 * p + 1)] = u1r * w1i + u1i * w1r;
            yr[q + s * (4 * p + 2)] = u2r * w2r - u2i * w2i;
            yi[q + s * (4 * p + 2)] = u2r * w2i + u2i * w2r;
            yr[q + s * (4 * p + 3)] = u3r * w3r - u3i * w3i;
            yi[q + s * (4 * p + 3)] = u3r * w3i + u3i * w3r;
        }
    }
}
#if MOONSIFT_AVX2_KERNELS
// Eight rows of eight lanes become eight lanes of eight rows.
__attribute__((target("avx2"))) inline void transposeEight(__m256* rows) noexcept
{
    __m256 pairs[8], quads[8];
    for (int i = 0; i < 8; i += 2)
    {
        pairs[i] = _mm256_unpacklo_ps(rows[i], rows[i + 1]);
        pairs[i + 1] = _mm256_unpackhi_ps(rows[i], rows[i + 1]);
    }
    for (int i = 0; i < 8; i += 4)
    {
        quads[i] = _mm256_shuffle_ps(pairs[i], pairs[i + 2], 0x44);
        quads[i + 1] = _mm256_shuffle_ps(pairs[i], pairs[i + 2], 0xEE);
        quads[i + 2] = _mm256_shuffle_ps(pairs[i + 1], pairs[i + 3], 0x44);
        quads[i + 3] = _mm256_shuffle_ps(pairs[i + 1], pairs[i + 3], 0xEE);
    }
    for (int i = 0; i < 4; ++i)
    {
        rows[i] = _mm256_permute2f128_ps(quads[i], quads[i + 4], 0x20);
        rows[i + 4] = _mm256_permute2f128_ps(quads[i], quads[i + 4], 0x31);
    }
}

// The first two stages eight groups at a time. Group 16 i1 + 4 i2 + i3 reads the inputs i1 + 4 i2 + 16 i3 +
// 64 u: for i1 = 0 to 3 and i2 = 2 h, 2 h + 1 those are eight neighbours. t is the first radix-4 stage's
// twiddles, of which its two butterflies read entries 0 and 1. The operations are runFirstStages'.
template <typename Twiddles>
__attribute__((target("avx2"))) void firstStagesEightAtATime(const float* input, float* xr, float* xi,
                                                             const Twiddles& t) noexcept
{
    const __m256 zero = _mm256_setzero_ps();
    for (int h = 0; h < 2; ++h)
    {
        for (int i3 = 0; i3 < 4; ++i3)
        {
            const float* base = input + 8 * h + 16 * i3;
            __m256 even[4], odd[4];
            for (int u = 0; u < 4; ++u)
            {
                const __m256 a = _mm256_loadu_ps(base + 64 * u);
                const __m256 b = _mm256_loadu_ps(base + 64 * u + 256);
                even[u] = _mm256_add_ps(a, b);
                odd[u] = _mm256_sub_ps(a, _mm256_sub_ps(b, zero));
            }
            __m256 outRe[8], outIm[8];
            for (int k = 0; k < 2; ++k)
            {
                const __m256* r = k == 0 ? even : odd;
                const auto at = (size_t)k;
                const __m256 w[6] = {_mm256_set1_ps(t.re1[at]), _mm256_set1_ps(t.im1[at]),
                                     _mm256_set1_ps(t.re2[at]), _mm256_set1_ps(t.im2[at]),
                                     _mm256_set1_ps(t.re3[at]), _mm256_set1_ps(t.im3[at])};
                const __m256 s0r = _mm256_sub_ps(_mm256_mul_ps(r[1], w[0]), _mm256_mul_ps(zero, w[1]));
                const __m256 s0i = _mm256_add_ps(_mm256_mul_ps(r[1], w[1]), _mm256_mul_ps(zero, w[0]));
                const __m256 s1r = _mm256_sub_ps(_mm256_mul_ps(r[2], w[2]), _mm256_mul_ps(zero, w[3]));
                const __m256 s1i = _mm256_add_ps(_mm256_mul_ps(r[2], w[3]), _mm256_mul_ps(zero, w[2]));
                const __m256 s2r = _mm256_sub_ps(_mm256_mul_ps(r[3], w[4]), _mm256_mul_ps(zero, w[5]));
                const __m256 s2i = _mm256_add_ps(_mm256_mul_ps(r[3], w[5]), _mm256_mul_ps(zero, w[4]));
                const __m256 s3r = _mm256_add_ps(s0r, s2r), s3i = _mm256_add_ps(s0i, s2i);
                const __m256 s4r = _mm256_sub_ps(s0r, s2r), s4i = _mm256_sub_ps(s0i, s2i);
                const __m256 s5r = _mm256_sub_ps(r[0], s1r), s5i = _mm256_sub_ps(zero, s1i);
                const __m256 d0r = _mm256_add_ps(r[0], s1r), d0i = _mm256_add_ps(zero, s1i);
                outRe[4 + k] = _mm256_sub_ps(d0r, s3r);
                outIm[4 + k] = _mm256_sub_ps(d0i, s3i);
                outRe[k] = _mm256_add_ps(d0r, s3r);
                outIm[k] = _mm256_add_ps(d0i, s3i);
                outRe[2 + k] = _mm256_add_ps(s5r, s4i);
                outIm[2 + k] = _mm256_sub_ps(s5i, s4r);
                outRe[6 + k] = _mm256_sub_ps(s5r, s4i);
                outIm[6 + k] = _mm256_add_ps(s5i, s4r);
            }
            transposeEight(outRe);
            transposeEight(outIm);
            // Lane l holds group 16 (l % 4) + 4 (2 h + l / 4) + i3, whose eight outputs start at eight times
            // it.
            for (int lane = 0; lane < 8; ++lane)
            {
                const int group = 16 * (lane % 4) + 4 * (2 * h + lane / 4) + i3;
                _mm256_storeu_ps(xr + 8 * group, outRe[lane]);
                _mm256_storeu_ps(xi + 8 * group, outIm[lane]);
            }
        }
    }
}
#endif
} // namespace

FrameTransform::FrameTransform(bool allowAvx2)
{
    buildForwardTables();
    buildInverseTables();
#if MOONSIFT_AVX2_KERNELS
    avx2Available = allowAvx2 && processorHasAvx2();
#endif
}

void FrameTransform::buildForwardTables()
{
    // Built exactly as the framework builds its table: a quarter from the double-precision angle, the rest by
    // symmetry, so that every entry is the same float.
    std::array<float, size> tableRe{}, tableIm{};
    const double factor = -2.0 * pi / (double)size;
    for (int i = 0; i < size / 4; ++i)
    {
        tableRe[(size_t)i] = (float)std::cos(i * factor);
        tableIm[(size_t)i] = (float)std::sin(i * factor);
    }
    for (int i = size / 4; i < size / 2; ++i)
    {
        tableRe[(size_t)i] = tableIm[(size_t)(i - size / 4)];
        tableIm[(size_t)i] = -tableRe[(size_t)(i - size / 4)];
    }
    tableRe[size / 2] = -1.0f;
    tableIm[size / 2] = 0.0f;
    for (int i = size / 2; i < size; ++i)
    {
        const auto mirrored = (size_t)(size / 2 - (i - size / 2));
        tableRe[(size_t)i] = tableRe[mirrored];
        tableIm[(size_t)i] = -tableIm[mirrored];
    }

    for (size_t s = 0; s < stageShapes.size(); ++s)
    {
        const auto [length, stride] = stageShapes[s];
        auto& twiddles = forwardStages[s];
        for (int i = 0; i < length; ++i)
        {
            const auto k = (size_t)i;
            twiddles.re1[k] = tableRe[(size_t)(i * stride)];
            twiddles.im1[k] = tableIm[(size_t)(i * stride)];
            twiddles.re2[k] = tableRe[(size_t)(i * 2 * stride)];
            twiddles.im2[k] = tableIm[(size_t)(i * 2 * stride)];
            twiddles.re3[k] = tableRe[(size_t)(i * 3 * stride)];
            twiddles.im3[k] = tableIm[(size_t)(i * 3 * stride)];
        }
    }

    // Output o of the innermost stage = digits (i1, i2, i3, i4, j) of o in radices 4, 4, 4, 4, 2, most
    // significant first; it reads input i1 + 4 i2 + 16 i3 + 64 i4 + 256 j.
    for (int o = 0; o < size; ++o)
    {
        const int i1 = o / 128, i2 = (o / 32) % 4, i3 = (o / 8) % 4, i4 = (o / 2) % 4, j = o % 2;
        inputOrder[(size_t)o] = i1 + 4 * i2 + 16 * i3 + 64 * i4 + 256 * j;
    }
}

void FrameTransform::buildInverseTables()
{
    int n = half;
    for (auto& stage : inverseStages)
    {
        for (int p = 0; p < n / 4; ++p)
        {
            const auto k = (size_t)p;
            const auto angle = [&](int multiple) { return 2.0 * pi * multiple * p / n; };
            stage.re1[k] = (float)std::cos(angle(1));
            stage.im1[k] = (float)std::sin(angle(1));
            stage.re2[k] = (float)std::cos(angle(2));
            stage.im2[k] = (float)std::sin(angle(2));
            stage.re3[k] = (float)std::cos(angle(3));
            stage.im3[k] = (float)std::sin(angle(3));
        }
        n /= 4;
    }
    for (int k = 0; k < bins; ++k)
    {
        splitRe[(size_t)k] = (float)std::cos(-2.0 * pi * k / size);
        splitIm[(size_t)k] = (float)std::sin(-2.0 * pi * k / size);
    }
    splitRe[size / 4] = 0.0f;
    splitIm[size / 2] = 0.0f;
}

void FrameTransform::runFirstStages(const float* input, float* xr, float* xi) const noexcept
{
    for (int o = 0; o < size; o += 2)
    {
        const float a = input[inputOrder[(size_t)o]];
        const float b = input[inputOrder[(size_t)o + 1]];
        xr[o + 1] = a - (b - 0.0f);
        xi[o + 1] = 0.0f;
        xr[o] = a + b;
        xi[o] = 0.0f;
    }
    for (int group = 0; group < size; group += 8)
        radix4Group(xr + group, xi + group, xr + group + 2, xi + group + 2, xr + group + 4, xi + group + 4,
                    xr + group + 6, xi + group + 6, forwardStages[0], 2);
}

MOONSIFT_AVX2_CLONES void FrameTransform::forward(const float* input, float* re, float* im) noexcept
{
    float* const xr = workRe.data();
    float* const xi = workIm.data();
    // Innermost: digit-reversed pairs through a radix-2 butterfly with twiddle 0. The frame's imaginary parts
    // are zero, and so the butterfly's product with the twiddle (1, 0) is the input exactly and its imaginary
    // part +0: the sums and differences of the pairs are its whole result.
    //
    // The first radix-4 stage then combines four such pairs into a group of eight; on AVX2 eight groups whose
    // inputs are neighbours are worked at once, one in each lane, and transposed into place.
#if MOONSIFT_AVX2_KERNELS
    if (avx2Available)
        firstStagesEightAtATime(input, xr, xi, forwardStages[0]);
    else
#endif
        runFirstStages(input, xr, xi);

    runRadix4Stage<stageShapes[1].length>(xr, xi, forwardStages[1]);
    runRadix4Stage<stageShapes[2].length>(xr, xi, forwardStages[2]);
    runRadix4Stage<stageShapes[3].length>(xr, xi, forwardStages[3]);

    for (int k = 0; k < bins; ++k)
    {
        re[k] = xr[k];
        im[k] = xi[k];
    }
}

MOONSIFT_AVX2_CLONES void FrameTransform::inverse(const float* __restrict re, const float* __restrict im,
                                                  float* __restrict output) noexcept
{
    // The even samples' spectrum is (X[k] + conj X[256-k]) / 2, the odd samples' (X[k] - conj X[256-k]) / 2
    // turned by e^(+2 pi i k/512). Twice the first plus i times twice the second, transformed back, is 512
    // times the frame, even samples in the real parts and odd ones in the imaginary.
    float* __restrict const zr = workRe.data();
    float* __restrict const zi = workIm.data();
    // Bin 0 pairs with bin 256, both real.
    zr[0] = re[0] + re[half];
    zi[0] = re[0] - re[half];
    const float* __restrict mirrorRe = re + half;
    const float* __restrict mirrorIm = im + half;
    const float* __restrict turnRe = splitRe.data();
    const float* __restrict turnIm = splitIm.data();
    for (int k = 1; k < half; ++k)
    {
        const float evenR = re[k] + mirrorRe[-k];
        const float evenI = im[k] - mirrorIm[-k];
        const float diffR = re[k] - mirrorRe[-k];
        const float diffI = im[k] + mirrorIm[-k];
        const float oddR = diffR * turnRe[k] + diffI * turnIm[k];
        const float oddI = diffI * turnRe[k] - diffR * turnIm[k];
        zr[k] = evenR - oddI;
        zi[k] = evenI + oddR;
    }

    // Four stages ping-pong between the two buffers and end where they began, in natural order.
    inverseStage<256, 1>(zr, zi, otherRe.data(), otherIm.data(), inverseStages[0]);
    inverseStage<64, 4>(otherRe.data(), otherIm.data(), zr, zi, inverseStages[1]);
    inverseStage<16, 16>(zr, zi, otherRe.data(), otherIm.data(), inverseStages[2]);
    inverseStage<4, 64>(otherRe.data(), otherIm.data(), zr, zi, inverseStages[3]);

    constexpr float scale = 1.0f / (float)size;
    for (size_t n = 0; n < (size_t)half; ++n)
    {
        output[2 * n] = zr[n] * scale;
        output[2 * n + 1] = zi[n] * scale;
    }
}
