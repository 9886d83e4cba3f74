#pragma once

#include <array>

// The pitch shifter's 512-point complex transform, forward (unscaled) and inverse (scaled by 1/512), on
// separate real and imaginary arrays.
//
// It performs the very arithmetic of the framework's own fallback transform (the same radix-4, 4, 4, 4, 2
// decimation in time, the same float twiddle table, every butterfly's operations in the same order), so its
// results are bit for bit the ones the shifter was tuned and its reference renders were made with: the
// phase vocoder's float phase accumulation turns any other rounding into audible-in-a-null-test drift.
// What differs is only how the work is laid out: all tables are built in prepare, the recursion is unrolled
// into stages over contiguous arrays that the compiler vectorises, and nothing is allocated or locked.
class FrameTransform
{
public:
    static constexpr int order = 9;
    static constexpr int size = 1 << order;

    FrameTransform();

    // re and im hold the input and receive the output, in natural order.
    void forward(float* re, float* im) noexcept;
    void inverse(float* re, float* im) noexcept;

private:
    struct Twiddles
    {
        std::array<float, size> re{};
        std::array<float, size> im{};
    };
    // One radix-4 stage: `length` butterflies per group, each reading the twiddles of three strides.
    struct StageTwiddles
    {
        std::array<float, size / 4> re1{}, im1{}, re2{}, im2{}, re3{}, im3{};
    };

    static Twiddles makeTwiddles(bool inverse);
    static void fillStages(const Twiddles& table, std::array<StageTwiddles, 4>& stages);
    void run(float* re, float* im, const Twiddles& table, const std::array<StageTwiddles, 4>& stages,
             bool isInverse) noexcept;

    // Where each output of the first (innermost) stage reads its input: the transform's digit reversal.
    std::array<int, size> inputOrder{};
    Twiddles forwardTable, inverseTable;
    std::array<StageTwiddles, 4> forwardStages, inverseStages;
    std::array<float, size> scratchRe{}, scratchIm{};
};
