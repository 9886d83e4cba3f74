#pragma once

#include <array>

// The pitch shifter's 512-point complex transform, forward (unscaled) and inverse (scaled by 1/512), on
// separate real and imaginary arrays.
//
// It performs the very arithmetic of the framework's own fallback transform (the same radix-4, 4, 4, 4, 2
// decimation in time, the same float twiddle table, every butterfly's operations in the same order), so its
// results are bit for bit the ones the shifter's reference renders were made with. That matters more than it
// seems: the shifter accumulates the phases of the upper bins in float at magnitudes of several hundred
// radians, so a rounding difference of one part in 10^7 in a bin moves its phase for good, and an otherwise
// better transform leaves renders only 80 to 90 dB apart. What differs is only how the work is laid out:
// all tables are built once, the recursion is unrolled into stages over contiguous arrays that the compiler
// vectorises, and nothing is allocated or locked.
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
