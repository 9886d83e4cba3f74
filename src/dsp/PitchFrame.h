#pragma once

#include "FrameTransform.h"

#include <cstdint>

// One channel's frame of the pitch shifter: the last 512 inputs under the analysis window, their spectrum's
// phases advanced by the shift ratio, transformed back, stretched by the inverse ratio and added into the
// output ring. Everything the frame reads and writes is named here as plain pointers and values, so that the
// per-architecture kernels touch no shared inline code (see VectorArch.h).
struct PitchFrameJob
{
    // The outputs of the stretch whose lanes are taken from one window of each half of the frame.
    static constexpr int stretchBlock = 8;

    // The input ring, its even and its odd positions apart (256 each), and half the position of the frame's
    // oldest sample in it (a whole number of vectors).
    const float* inputEven;
    const float* inputOdd;
    int oldestHalf;
    // The square root of the analysis window at the frame's even and odd samples.
    const float* windowEven;
    const float* windowOdd;

    // Per bin (FrameTransform::paddedBins, each array aligned to a vector of eight), the channel's own: the
    // phase the last frame measured, and the output phase's offset from the ratio times it, as a whole number
    // of 64ths of a turn (in [-32, 32]) and what ratio changes have added.
    float* lastPhase;
    float* outputSixtyFourths;
    float* outputOffset;
    // Per bin: the advance its centre frequency makes over a hop, 2 pi k/8, as an angle in [-pi, pi], and the
    // whole turns taken off it to get there.
    const float* expectedAdvance;
    const float* expectedAdvanceTurns;
    // The ratio, r/64 (r whole), r itself, and the ratio's change since the channel's last frame (the old
    // less the new).
    float ratio;
    float hopRatio;
    float ratioChange;

    // Per output sample of the stretched frame (padded with zero weights to a whole number of vectors): where
    // it reads the transformed frame and with what weights. It interpolates between two neighbouring
    // samples, one even and one odd, in either order; eight consecutive outputs read within eight even and
    // eight odd samples. So for each block of eight outputs, where its even and its odd samples start (in
    // the halves of `frame`, below); for each output, which of those eight it reads from either half (two
    // lane numbers, the even sample's then the odd one's), and the weight of each of the two: its share of
    // the interpolation times the output's synthesis weight.
    const int* evenStart;
    const int* oddStart;
    const std::uint16_t* lanes;
    const float* evenWeight;
    const float* oddWeight;
    int length;

    // The output ring (ringLength samples, with a vector's room after them that is never read) and where the
    // frame's first sample goes.
    float* outputRing;
    int ringLength;
    int writePos;

    FrameTransform* transform;
    // Working room: the frame (FrameTransform::size and a vector's room after it), and its spectrum
    // (FrameTransform::paddedBins each, aligned as the bin arrays above). Windowed and transformed, the frame
    // is held even samples then odd; transformed back, odd samples then even and the first even one again,
    // so that the stretch's reads of the even samples run on past the last into the first.
    float* frame;
    float* spectrumRe;
    float* spectrumIm;
};

// Runs the frame. A frame whose every sample is zero adds nothing and puts the channel's phases back to zero,
// as prepare leaves them: whatever follows silence is shifted as it would be by a fresh shifter.
template <class Arch> void runPitchFrame(const PitchFrameJob& job) noexcept;

extern template void runPitchFrame<Sse2>(const PitchFrameJob&) noexcept;
extern template void runPitchFrame<Avx2>(const PitchFrameJob&) noexcept;
