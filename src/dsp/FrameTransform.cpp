#include "FrameTransform.h"

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;

// The radix-4 stages from the innermost out: butterflies per group and the twiddle stride.
struct Stage
{
    int length;
    int stride;
};
constexpr std::array<Stage, 4> stageShapes{{{2, 64}, {8, 16}, {32, 4}, {128, 1}}};

// Four butterflies' inputs, one from each quarter of a group, never overlap: telling the compiler so lets it
// run `length` butterflies four at a time.
template <bool isInverse, typename Twiddles>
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
        if constexpr (isInverse)
        {
            r1[i] = s5r - s4i;
            i1[i] = s5i + s4r;
            r3[i] = s5r + s4i;
            i3[i] = s5i - s4r;
        }
        else
        {
            r1[i] = s5r + s4i;
            i1[i] = s5i - s4r;
            r3[i] = s5r - s4i;
            i3[i] = s5i + s4r;
        }
    }
}

template <bool isInverse, typename StageTable>
void runRadix4Stages(float* xr, float* xi, const StageTable& stages) noexcept
{
    for (size_t s = 0; s < stageShapes.size(); ++s)
    {
        const int length = stageShapes[s].length;
        for (int group = 0; group < FrameTransform::size; group += 4 * length)
        {
            float* r = xr + group;
            float* i = xi + group;
            radix4Group<isInverse>(r, i, r + length, i + length, r + 2 * length, i + 2 * length,
                                   r + 3 * length, i + 3 * length, stages[s], length);
        }
    }
}
} // namespace

FrameTransform::FrameTransform() : forwardTable(makeTwiddles(false)), inverseTable(makeTwiddles(true))
{
    fillStages(forwardTable, forwardStages);
    fillStages(inverseTable, inverseStages);

    // Output o of the innermost stage = digits (i1, i2, i3, i4, j) of o in radices 4, 4, 4, 4, 2, most
    // significant first; it reads input i1 + 4 i2 + 16 i3 + 64 i4 + 256 j.
    for (int o = 0; o < size; ++o)
    {
        const int i1 = o / 128, i2 = (o / 32) % 4, i3 = (o / 8) % 4, i4 = (o / 2) % 4, j = o % 2;
        inputOrder[(size_t)o] = i1 + 4 * i2 + 16 * i3 + 64 * i4 + 256 * j;
    }
}

FrameTransform::Twiddles FrameTransform::makeTwiddles(bool inverse)
{
    // Built exactly as the framework builds its table: a quarter from the double-precision angle, the rest
    // by symmetry, so that every entry is the same float.
    Twiddles table;
    const double inverseFactor = (inverse ? 2.0 : -2.0) * pi / (double)size;
    for (int i = 0; i < size / 4; ++i)
    {
        const double phase = i * inverseFactor;
        table.re[(size_t)i] = (float)std::cos(phase);
        table.im[(size_t)i] = (float)std::sin(phase);
    }
    for (int i = size / 4; i < size / 2; ++i)
    {
        const auto otherRe = table.re[(size_t)(i - size / 4)];
        const auto otherIm = table.im[(size_t)(i - size / 4)];
        table.re[(size_t)i] = inverse ? -otherIm : otherIm;
        table.im[(size_t)i] = inverse ? otherRe : -otherRe;
    }
    table.re[size / 2] = -1.0f;
    table.im[size / 2] = 0.0f;
    for (int i = size / 2; i < size; ++i)
    {
        const int index = size / 2 - (i - size / 2);
        table.re[(size_t)i] = table.re[(size_t)index];
        table.im[(size_t)i] = -table.im[(size_t)index];
    }
    return table;
}

void FrameTransform::fillStages(const Twiddles& table, std::array<StageTwiddles, 4>& stages)
{
    for (size_t s = 0; s < stageShapes.size(); ++s)
    {
        const auto [length, stride] = stageShapes[s];
        auto& twiddles = stages[s];
        for (int i = 0; i < length; ++i)
        {
            const auto at = [](int index) { return (size_t)index; };
            twiddles.re1[(size_t)i] = table.re[at(i * stride)];
            twiddles.im1[(size_t)i] = table.im[at(i * stride)];
            twiddles.re2[(size_t)i] = table.re[at(i * 2 * stride)];
            twiddles.im2[(size_t)i] = table.im[at(i * 2 * stride)];
            twiddles.re3[(size_t)i] = table.re[at(i * 3 * stride)];
            twiddles.im3[(size_t)i] = table.im[at(i * 3 * stride)];
        }
    }
}

void FrameTransform::forward(float* re, float* im) noexcept
{
    run(re, im, forwardTable, forwardStages, false);
}

void FrameTransform::inverse(float* re, float* im) noexcept
{
    run(re, im, inverseTable, inverseStages, true);
    constexpr float scale = 1.0f / (float)size;
    for (int i = 0; i < size; ++i)
    {
        re[i] *= scale;
        im[i] *= scale;
    }
}

void FrameTransform::run(float* re, float* im, const Twiddles& table,
                         const std::array<StageTwiddles, 4>& stages, bool isInverse) noexcept
{
    float* const xr = scratchRe.data();
    float* const xi = scratchIm.data();

    // Innermost: digit-reversed pairs through a radix-2 butterfly with twiddle 0 (multiplied out, not
    // skipped: the product decides the sign of a zero).
    const float wr = table.re[0], wi = table.im[0];
    for (int o = 0; o < size; o += 2)
    {
        const float ar = re[inputOrder[(size_t)o]], ai = im[inputOrder[(size_t)o]];
        const float br = re[inputOrder[(size_t)o + 1]], bi = im[inputOrder[(size_t)o + 1]];
        const float sr = br * wr - bi * wi;
        const float si = br * wi + bi * wr;
        xr[o + 1] = ar - sr;
        xi[o + 1] = ai - si;
        xr[o] = ar + sr;
        xi[o] = ai + si;
    }

    if (isInverse)
    {
        runRadix4Stages<true>(xr, xi, stages);
    }
    else
    {
        runRadix4Stages<false>(xr, xi, stages);
    }

    for (int i = 0; i < size; ++i)
    {
        re[i] = xr[i];
        im[i] = xi[i];
    }
}
