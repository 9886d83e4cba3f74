#pragma once

// The pitch frame's kernel, for the per-architecture files that instantiate it (see VectorArch.h).

#include "FrameTransformKernel.h"
#include "PitchFrame.h"
#include "SpectralMath.h"

#include <immintrin.h>
#include <type_traits>
#include <utility>

namespace PitchFrameKernel
{
template <class Arch> using Lanes = xsimd::batch<float, Arch>;

// window[lanes[2 i + half]] in lane i, for lane numbers within the window's first eight samples: each
// output has two numbers, one for each half of the frame. AVX2 loads the window and permutes it in the
// register, where its gather would make a load of every lane; its permute reads each pair of numbers as one
// of 32 bits, of which it takes only the lowest three, so the odd half's numbers are moved down to them.
// SSE2 has no permute of variable lanes and builds the vector from the lanes' loads.
template <int half, class Arch, size_t... i>
Lanes<Arch> windowLanes(const float* window, const std::uint16_t* lanes, std::index_sequence<i...>) noexcept
{
    if constexpr (std::is_same_v<Arch, Avx2>)
        return _mm256_permutevar8x32_ps(
            _mm256_loadu_ps(window),
            _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes)), 16 * half));
    else
        return xsimd::kernel::set<Arch>(Lanes<Arch>{}, Arch{}, window[lanes[2 * i + half]]...);
}

template <int half, class Arch>
Lanes<Arch> windowLanes(const float* window, const std::uint16_t* lanes) noexcept
{
    return windowLanes<half, Arch>(window, lanes, std::make_index_sequence<Lanes<Arch>::size>());
}

// The windowed frame, even and odd samples apart; whether any of it is not zero.
template <class Arch> bool windowFrame(const PitchFrameJob& job) noexcept
{
    using L = Lanes<Arch>;
    constexpr int width = (int)L::size;
    constexpr int halfSize = FrameTransform::half;
    // Held in locals, as in the loops below: the stores could otherwise change the job's pointers, as far as
    // the compiler knows, and each would be read again for every vector.
    const float* const __restrict inputEven = job.inputEven;
    const float* const __restrict inputOdd = job.inputOdd;
    const float* const __restrict windowEven = job.windowEven;
    const float* const __restrict windowOdd = job.windowOdd;
    float* const __restrict frame = job.frame;
    const int oldestHalf = job.oldestHalf;
    auto nonzero = L(0.0f) != L(0.0f);
    // The oldest sample is a whole number of vectors into the ring, so each vector reads within one wrap.
    for (int m = 0; m < halfSize; m += width)
    {
        const int at = (oldestHalf + m) & (halfSize - 1);
        const auto even = L::load_unaligned(inputEven + at) * L::load_unaligned(windowEven + m);
        const auto odd = L::load_unaligned(inputOdd + at) * L::load_unaligned(windowOdd + m);
        even.store_unaligned(frame + m);
        odd.store_unaligned(frame + halfSize + m);
        nonzero = nonzero | (even != L(0.0f)) | (odd != L(0.0f));
    }
    return xsimd::any(nonzero);
}

// Each bin's measured advance over a hop, unwrapped around the advance its centre frequency implies, is
// scaled by the ratio and accumulated into the output phase, and the bin turned to that phase.
//
// The sum is kept in a form that rounds nothing it keeps. With the exact turn the scaled expected advance
// makes, 2 pi (k r mod 512)/512, the output phase after a frame is the ratio times the measured phase plus
// 2 pi/64 times a whole number: r times the turns taken off the expected advance and off the deviation,
// summed over the frames modulo 64. Only a change of ratio adds anything else, (old - new ratio) times the
// last phase, once. A held tone so keeps its phase for as long as it is held, at any ratio; and since the
// bin already stands at its measured phase, it is turned by the difference, with no square root for its
// magnitude (and not at all at a ratio of 1).
template <class Arch> void advancePhases(const PitchFrameJob& job) noexcept
{
    using L = Lanes<Arch>;
    constexpr int width = (int)L::size;
    constexpr float halfTurnsPerRadian = 0.318309886184f;
    if (job.ratioChange != 0.0f)
    {
        const L change(job.ratioChange);
        for (int k = 0; k < FrameTransform::paddedBins; k += width)
        {
            const auto offset =
                L::load_unaligned(job.outputOffset + k) + change * L::load_unaligned(job.lastPhase + k);
            SpectralMath::wrapPhase(offset).store_unaligned(job.outputOffset + k);
        }
    }

    // Held in locals: stores through the job's pointers could otherwise change the pointers themselves, as
    // far as the compiler knows, and each would be read again for every vector.
    float* const __restrict spectrumRe = job.spectrumRe;
    float* const __restrict spectrumIm = job.spectrumIm;
    float* const __restrict lastPhase = job.lastPhase;
    float* const __restrict outputSixtyFourths = job.outputSixtyFourths;
    const float* const __restrict outputOffset = job.outputOffset;
    const float* const __restrict expectedAdvance = job.expectedAdvance;
    const float* const __restrict expectedAdvanceTurns = job.expectedAdvanceTurns;

    // Between the transforms the frame is free: it holds each bin's tangent, then its measured phase, then
    // its turn, in half turns (the sine and cosine then reduce it by whole ones, exactly).
    float* const __restrict binValues = job.frame;
    alignas(64) float octantStarts[FrameTransform::paddedBins];

    // A bin's work is one long chain of dependent steps; run as loops of shorter chains, the processor keeps
    // many more bins in flight at once.
    for (int k = 0; k < FrameTransform::paddedBins; k += width)
    {
        L octantStart, tangent;
        SpectralMath::octantOf(L::load_aligned(spectrumRe + k), L::load_aligned(spectrumIm + k), octantStart,
                               tangent);
        octantStart.store_aligned(octantStarts + k);
        tangent.store_aligned(binValues + k);
    }

    for (int k = 0; k < FrameTransform::paddedBins; k += width)
        SpectralMath::angleInOctant(L::load_aligned(octantStarts + k), L::load_aligned(binValues + k))
            .store_aligned(binValues + k);

    // Whole numbers this small add exactly in any order: what does not wait for the deviation is summed
    // first, leaving fewer steps after it. Adding 1.5 x 2^29 and taking it away again leaves the nearest
    // multiple of 64 (halves to even, as the division by 64 and rounding did).
    const L ratioLessOne((job.ratio - 1.0f) * halfTurnsPerRadian), hopRatio(job.hopRatio);
    constexpr float sixtyFourRoundingShift = 805306368.0f;
    for (int k = 0; k < FrameTransform::paddedBins; k += width)
    {
        const auto phase = L::load_aligned(binValues + k);
        const auto deviationTurns = SpectralMath::wholeTurnsIn(phase - L::load_aligned(lastPhase + k) -
                                                               L::load_aligned(expectedAdvance + k));
        const auto expectedSixtyFourths =
            L::load_aligned(outputSixtyFourths + k) + hopRatio * L::load_aligned(expectedAdvanceTurns + k);
        auto sixtyFourths = expectedSixtyFourths - hopRatio * deviationTurns;
        sixtyFourths =
            sixtyFourths - ((sixtyFourths + L(sixtyFourRoundingShift)) - L(sixtyFourRoundingShift));
        const auto turn = (ratioLessOne * phase + L::load_aligned(outputOffset + k) * L(halfTurnsPerRadian)) +
                          sixtyFourths * L(1.0f / 32.0f);
        phase.store_aligned(lastPhase + k);
        sixtyFourths.store_aligned(outputSixtyFourths + k);
        turn.store_aligned(binValues + k);
    }

    // At a ratio of 1 every turn stays as ratio changes left it; where none did, the spectrum keeps its
    // phases and the turning would only multiply by 1 and add 0.
    if (job.ratio == 1.0f)
    {
        auto turned = L(0.0f) != L(0.0f);
        for (int k = 0; k < FrameTransform::paddedBins; k += width)
            turned = turned | (L::load_aligned(binValues + k) != L(0.0f));
        if (!xsimd::any(turned))
            return;
    }

    for (int k = 0; k < FrameTransform::paddedBins; k += width)
    {
        const auto re = L::load_aligned(spectrumRe + k);
        const auto im = L::load_aligned(spectrumIm + k);
        L sine, cosine;
        SpectralMath::sineAndCosineOfHalfTurns(L::load_aligned(binValues + k), sine, cosine);
        (re * cosine - im * sine).store_aligned(spectrumRe + k);
        (re * sine + im * cosine).store_aligned(spectrumIm + k);
    }
}

// Stretched frame samples [first, end) rounded up to whole vectors, added into the ring from `ring` on; a
// range that holds any starts on a whole block.
template <class Arch> void stretchInto(const PitchFrameJob& job, int first, int end, float* ring) noexcept
{
    using L = Lanes<Arch>;
    constexpr int width = (int)L::size;
    constexpr int block = PitchFrameJob::stretchBlock;
    static_assert(block % width == 0, "a vector's lanes lie in one block");
    const float* const __restrict oddHalf = job.frame;
    const float* const __restrict evenHalf = job.frame + FrameTransform::half;
    const int* const __restrict evenStart = job.evenStart;
    const int* const __restrict oddStart = job.oddStart;
    const std::uint16_t* const __restrict lanes = job.lanes;
    const float* const __restrict evenWeight = job.evenWeight;
    const float* const __restrict oddWeight = job.oddWeight;
    for (int j = first; j < end; j += width)
    {
        const auto at = (unsigned)j / block;
        const auto even = windowLanes<0, Arch>(evenHalf + evenStart[at], lanes + 2 * j);
        const auto odd = windowLanes<1, Arch>(oddHalf + oddStart[at], lanes + 2 * j);
        const auto sample = even * L::load_unaligned(evenWeight + j) + odd * L::load_unaligned(oddWeight + j);
        float* out = ring + (j - first);
        (L::load_unaligned(out) + sample).store_unaligned(out);
    }
}

// Zero, as prepare leaves them.
template <class Arch> void clearPhases(const PitchFrameJob& job) noexcept
{
    using L = Lanes<Arch>;
    constexpr int width = (int)L::size;
    float* const __restrict lastPhase = job.lastPhase;
    float* const __restrict outputSixtyFourths = job.outputSixtyFourths;
    float* const __restrict outputOffset = job.outputOffset;
    for (int k = 0; k < FrameTransform::paddedBins; k += width)
    {
        L(0.0f).store_aligned(lastPhase + k);
        L(0.0f).store_aligned(outputSixtyFourths + k);
        L(0.0f).store_aligned(outputOffset + k);
    }
}
} // namespace PitchFrameKernel

template <class Arch> void runPitchFrame(const PitchFrameJob& job) noexcept
{
    using namespace PitchFrameKernel;
    if (!windowFrame<Arch>(job))
    {
        // A silent frame's spectrum is zero, and so is what it would add.
        clearPhases<Arch>(job);
        return;
    }
    job.transform->forward<Arch>(job.frame, job.frame + FrameTransform::half, job.spectrumRe, job.spectrumIm);
    advancePhases<Arch>(job);
    constexpr int half = FrameTransform::half;
    job.transform->inverse<Arch>(job.spectrumRe, job.spectrumIm, job.frame + half, job.frame);
    // The frame is one period: after the last sample, odd, comes the first.
    job.frame[2 * half] = job.frame[half];

    // Stretching the frame by the inverse ratio turns the scaled phase advance into a change of pitch. The
    // ring's write position is a whole number of hops, so only the last vector before the end of the ring
    // or the frame can reach past either: into the ring's spare room, or over samples it adds zero to.
    const int untilWrap = job.ringLength - job.writePos;
    const int beforeWrap = job.length < untilWrap ? job.length : untilWrap;
    stretchInto<Arch>(job, 0, beforeWrap, job.outputRing + job.writePos);
    stretchInto<Arch>(job, beforeWrap, job.length, job.outputRing);
}
