#pragma once

#include <array>

// The pitch shifter's 512-point transform of a real frame: forward (unscaled) to the 257 distinct bins of its
// spectrum, and inverse (scaled by 1/512) from such a half spectrum back to a real frame, the upper bins
// implied as the mirrored conjugates.
//
// The forward transform performs the very arithmetic of the framework's own fallback transform on the frame
// (the same radix-4, 4, 4, 4, 2 decimation in time, the same float twiddle table, every butterfly's
// operations in the same order), so the analysis phases are bit for bit the ones the shifter's reference
// renders were made with. That matters more than it seems: a bin whose phase advance lies close to where its
// unwrapping turns over is moved across it by a rounding difference of one part in 10^7, and the shifter
// keeps that phase for good; a transform that is exact to a few parts in 10^7 leaves renders only about 90 dB
// apart. The inverse rounds into nothing that is kept, so it is free to be fast: the 512 real outputs are
// carried as a complex frame of 256 (even samples real, odd samples imaginary) through a radix-4 Stockham
// transform.
//
// All tables are built at construction; nothing is allocated or locked afterwards.
class FrameTransform
{
public:
    static constexpr int order = 9;
    static constexpr int size = 1 << order;
    static constexpr int bins = size / 2 + 1;

    // allowAvx2 false keeps the first two stages to the portable loops even where the processor could run
    // eight groups at a time (for tests).
    explicit FrameTransform(bool allowAvx2 = true);

    // input: size samples; re and im: bins values each.
    void forward(const float* input, float* re, float* im) noexcept;
    // re and im: bins values each (the imaginary parts of bins 0 and size/2 are ignored, as the real part of
    // a full inverse ignores them); output: size samples.
    void inverse(const float* re, const float* im, float* output) noexcept;

private:
    static constexpr int half = size / 2;

    // One radix-4 stage of the forward transform: `length` butterflies per group, each reading the twiddles
    // of three strides.
    struct ForwardStage
    {
        std::array<float, size / 4> re1{}, im1{}, re2{}, im2{}, re3{}, im3{};
    };
    // One radix-4 Stockham stage of the inverse's half-size transform, for its butterfly positions.
    struct InverseStage
    {
        std::array<float, half / 4> re1{}, im1{}, re2{}, im2{}, re3{}, im3{};
    };

    void buildForwardTables();
    void buildInverseTables();
    // The innermost radix-2 stage and the first radix-4 stage, in portable loops.
    void runFirstStages(const float* input, float* xr, float* xi) const noexcept;

    // Forward: where each output of the first (innermost) stage reads its input (the transform's digit
    // reversal), the radix-4 stages, and whether the processor can run the first two stages eight groups at a
    // time.
    std::array<int, size> inputOrder{};
    std::array<ForwardStage, 4> forwardStages{};
    bool avx2Available = false;

    // Inverse: the half-size transform's stages and e^(-2 pi i k / size) for k in [0, size/2], the split
    // between the half frame and the real spectrum.
    std::array<InverseStage, 4> inverseStages{};
    std::array<float, bins> splitRe{}, splitIm{};

    std::array<float, size> workRe{}, workIm{};
    std::array<float, half> otherRe{}, otherIm{};
};
