#pragma once

#include "VectorArch.h"

#include <cstddef>
#include <cstdint>

// The delay loop's steps that take a whole run of samples side by side: reading and mixing the delayed
// samples, and blending the filtered samples into the outputs and the values fed back into the lines. Each
// formula is written once, for float and for xsimd's float batches.
namespace delayLoopKernels
{
// The output is this many times the blend, and the blend takes this share of the loop filter's output (the
// rest is the unfiltered sample); the reported tail follows the same figures.
constexpr float outputGain = 7.0f;
constexpr float filterBlend = 0.5f;

// The widest batch any kernel takes, in floats; arrays aligned to it suit every instruction set.
constexpr int widestBatch = 8;
constexpr int batchAlignment = 32;

template <typename T> T weighted(T input, T weight) noexcept
{
    return input * weight;
}

template <typename T> T interpolated(T at, T next, T fraction) noexcept
{
    return at + fraction * (next - at);
}

template <typename T> T mixed(T dry, T delayed, T mix) noexcept
{
    return dry + (delayed - dry) * mix;
}

template <typename T> T blended(T wet, T filtered) noexcept
{
    return wet + (filtered - wet) * T(filterBlend);
}

template <typename T> T fedBack(T dry, T otherBlend, T feedback) noexcept
{
    return dry + otherBlend * feedback;
}

struct Weights
{
    float left, right, mix, feedback;
};

// One run of the loop. The run's own arrays hold paddedLength values, whole batches of the widest
// instruction set; the lines hold lineLength.
struct Run
{
    const float* lineLeft;
    const float* lineRight;
    int lineLength;
    int writePos;
    float delaySamples; // in [0, lineLength)
    int numSamples;
    int paddedLength;
    Weights weights;

    // The run's inputs; blendRun replaces them by the outputs. They need not be aligned.
    float* left;
    float* right;
    // The mixed samples the filter takes.
    float* wetLeft;
    float* wetRight;
    const float* filteredLeft;
    const float* filteredRight;
    // Where blendRun writes what the lines take: the mixed samples' own arrays, or the lines themselves at
    // the write position. They need not be aligned.
    float* fedLeft;
    float* fedRight;
};

// Reads each sample's delayed pair and mixes it with the weighted input. Where a sample reads is
// ((w - delaySamples) + lineLength) modulo lineLength, in float, for the position w it writes. Returns
// false, with the lines untouched, when a sample would read a position that the run writes before it (or
// the position it writes itself, a sample that then passes through unchanged): such a run has to be taken
// sample by sample.
template <typename Arch> bool mixRun(const Run& run) noexcept
{
    using Floats = xsimd::batch<float, Arch>;
    using Ints = xsimd::batch<int32_t, Arch>;
    constexpr auto lanes = Floats::size;
    static_assert(widestBatch % lanes == 0);

    alignas(batchAlignment) int32_t laneIndex[lanes];
    for (size_t j = 0; j < lanes; ++j)
        laneIndex[j] = (int32_t)j;
    const auto lane = Ints::load_aligned(laneIndex);
    const Ints length(run.lineLength);
    const Floats lengthF((float)run.lineLength);
    const Floats delay(run.delaySamples);
    const Weights& weights = run.weights;

    for (int i = 0; i < run.paddedLength; i += (int)lanes)
    {
        // Lanes past the run stand on the write position and are neither checked nor used.
        const auto index = lane + Ints(i);
        const auto used = index < Ints(run.numSamples);
        auto w = index + Ints(run.writePos);
        w = xsimd::select(w >= length, w - length, w);
        w = xsimd::select(used, w, Ints(run.writePos));

        const auto position = (xsimd::batch_cast<float>(w) - delay) + lengthF;
        const auto readPos = xsimd::select(position >= lengthF, position - lengthF, position);
        const auto r = xsimd::batch_cast<int32_t>(readPos);
        auto behind = w - r;
        behind = xsimd::select(behind < Ints(0), behind + length, behind);
        const auto clear = (behind > index + Ints(1)) | ((behind == Ints(1)) & (index == Ints(0)));
        if (!xsimd::all(clear | !used))
            return false;

        // Neighbouring samples nearly always read neighbouring positions, away from the lines' end.
        alignas(batchAlignment) int32_t reads[lanes];
        r.store_aligned(reads);
        Floats leftAt, leftNext, rightAt, rightNext;
        if (xsimd::all(r == Ints(reads[0]) + lane) && reads[0] + (int)lanes < run.lineLength)
        {
            leftAt = Floats::load_unaligned(run.lineLeft + reads[0]);
            leftNext = Floats::load_unaligned(run.lineLeft + reads[0] + 1);
            rightAt = Floats::load_unaligned(run.lineRight + reads[0]);
            rightNext = Floats::load_unaligned(run.lineRight + reads[0] + 1);
        }
        else
        {
            alignas(batchAlignment) float values[4][lanes];
            for (size_t j = 0; j < lanes; ++j)
            {
                const int next = reads[j] + 1 == run.lineLength ? 0 : reads[j] + 1;
                values[0][j] = run.lineLeft[reads[j]];
                values[1][j] = run.lineLeft[next];
                values[2][j] = run.lineRight[reads[j]];
                values[3][j] = run.lineRight[next];
            }
            leftAt = Floats::load_aligned(values[0]);
            leftNext = Floats::load_aligned(values[1]);
            rightAt = Floats::load_aligned(values[2]);
            rightNext = Floats::load_aligned(values[3]);
        }

        const auto fraction = readPos - xsimd::batch_cast<float>(r);
        const auto dryLeft = weighted(Floats::load_unaligned(run.left + i), Floats(weights.left));
        const auto dryRight = weighted(Floats::load_unaligned(run.right + i), Floats(weights.right));
        const Floats mix(weights.mix);
        mixed(dryLeft, interpolated(leftAt, leftNext, fraction), mix).store_aligned(run.wetLeft + i);
        mixed(dryRight, interpolated(rightAt, rightNext, fraction), mix).store_aligned(run.wetRight + i);
    }
    return true;
}

// Half-blends the filtered samples with the mixed ones: seven times the blend is the output, and each line
// takes its side's weighted input plus the feedback of the other side's blend.
template <typename Arch> void blendRun(const Run& run) noexcept
{
    using Floats = xsimd::batch<float, Arch>;
    const Weights& weights = run.weights;
    for (int i = 0; i < run.paddedLength; i += (int)Floats::size)
    {
        const auto left = Floats::load_unaligned(run.left + i);
        const auto right = Floats::load_unaligned(run.right + i);
        const auto blendLeft =
            blended(Floats::load_aligned(run.wetLeft + i), Floats::load_aligned(run.filteredLeft + i));
        const auto blendRight =
            blended(Floats::load_aligned(run.wetRight + i), Floats::load_aligned(run.filteredRight + i));
        const Floats feedback(weights.feedback);
        fedBack(weighted(left, Floats(weights.left)), blendRight, feedback).store_unaligned(run.fedLeft + i);
        fedBack(weighted(right, Floats(weights.right)), blendLeft, feedback)
            .store_unaligned(run.fedRight + i);
        (Floats(outputGain) * blendLeft).store_unaligned(run.left + i);
        (Floats(outputGain) * blendRight).store_unaligned(run.right + i);
    }
}

extern template bool mixRun<Sse2>(const Run&) noexcept;
extern template bool mixRun<Avx2>(const Run&) noexcept;
extern template void blendRun<Sse2>(const Run&) noexcept;
extern template void blendRun<Avx2>(const Run&) noexcept;
} // namespace delayLoopKernels
