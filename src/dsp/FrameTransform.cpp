#include "FrameTransform.h"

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
// run `length` butterflies four at a time.
template <typename Twiddles>
void radix4Group(float* __restrict r0, float* __restrict i0, float* __restrict r1, float* __restrict i1,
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

// One radix-4 Stockham stage of a length-n sub-transform with stride s, turning by e^(+2 pi i/n): every
// butterfly combines four inputs a quarter of n apart and writes four outputs next to each other, each turned
// by its twiddle. The runs over q are contiguous in both buffers.
template <int n, int s, typename Twiddles>
void inverseStage(const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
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
} // namespace

FrameTransform::FrameTransform()
{
    buildForwardTables();
    buildInverseTables();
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

    firstTwiddleRe = tableRe[0];
    firstTwiddleIm = tableIm[0];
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

void FrameTransform::forward(const float* input, float* re, float* im) noexcept
{
    float* const xr = workRe.data();
    float* const xi = workIm.data();

    // Innermost: digit-reversed pairs through a radix-2 butterfly with twiddle 0 (multiplied out, not
    // skipped: the product decides the sign of a zero). The frame's imaginary parts are zero.
    const float wr = firstTwiddleRe, wi = firstTwiddleIm;
    for (int o = 0; o < size; o += 2)
    {
        const float ar = input[inputOrder[(size_t)o]];
        const float br = input[inputOrder[(size_t)o + 1]];
        const float sr = br * wr - 0.0f * wi;
        const float si = br * wi + 0.0f * wr;
        xr[o + 1] = ar - sr;
        xi[o + 1] = 0.0f - si;
        xr[o] = ar + sr;
        xi[o] = 0.0f + si;
    }

    for (size_t s = 0; s < stageShapes.size(); ++s)
    {
        const int length = stageShapes[s].length;
        for (int group = 0; group < size; group += 4 * length)
        {
            float* r = xr + group;
            float* i = xi + group;
            radix4Group(r, i, r + length, i + length, r + 2 * length, i + 2 * length, r + 3 * length,
                        i + 3 * length, forwardStages[s], length);
        }
    }

    for (int k = 0; k < bins; ++k)
    {
        re[k] = xr[k];
        im[k] = xi[k];
    }
}

void FrameTransform::inverse(const float* re, const float* im, float* output) noexcept
{
    // The even samples' spectrum is (X[k] + conj X[256-k]) / 2, the odd samples' (X[k] - conj X[256-k]) / 2
    // turned by e^(+2 pi i k/512). Twice the first plus i times twice the second, transformed back, is 512
    // times the frame, even samples in the real parts and odd ones in the imaginary.
    float* const zr = workRe.data();
    float* const zi = workIm.data();
    for (int k = 0; k < half; ++k)
    {
        const auto a = (size_t)k;
        const auto b = (size_t)(half - k);
        const float aI = k == 0 ? 0.0f : im[a];
        const float bI = k == 0 ? 0.0f : im[b];
        const float evenR = re[a] + re[b];
        const float evenI = aI - bI;
        const float diffR = re[a] - re[b];
        const float diffI = aI + bI;
        const float oddR = diffR * splitRe[a] + diffI * splitIm[a];
        const float oddI = diffI * splitRe[a] - diffR * splitIm[a];
        zr[a] = evenR - oddI;
        zi[a] = evenI + oddR;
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
