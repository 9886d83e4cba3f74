#pragma once

#include "LaneTrigonometry.h"
#include "VectorArch.h"

#include <immintrin.h>
#include <type_traits>

// The loop filter's centre and design for each sample, written once for double and for xsimd's double
// batches: a scalar design and the vector kernels that design a whole run then give the same coefficients.
namespace loopFilterDesign
{
#define MOONSIFT_DESIGN_INLINE inline __attribute__((always_inline))

constexpr double lowestCentre = 200.0; // hertz
constexpr double centreRange = 1100.0; // hertz, from the lowest centre to the top of the LFO sweep
// Half of the widest bandwidth, 0.99 pi, in turns.
constexpr double widestHalfBandwidth = 0.2475;

template <typename T> struct BandPass
{
    // b1 is 0 and b2 is -b0.
    T b0, a1, a2;
};

// x rounded to the 24 significant bits of a float (Veltkamp's split), so that the design is that of a centre
// a float holds.
template <typename T> MOONSIFT_DESIGN_INLINE T roundedToFloat(T x) noexcept
{
    const T scaled = x * T(0x1p29 + 1.0);
    return scaled - (scaled - x);
}

// The sine LFO at `phase` (in cycles), from 0 to 1.
template <typename T> MOONSIFT_DESIGN_INLINE T oscillatorAt(T phase) noexcept
{
    return T(0.5) + T(0.5) * laneTrigonometry::roughSineOfTurns(phase);
}

// The centre in hertz: the oscillator and the envelope, blended by lfo.
template <typename T> MOONSIFT_DESIGN_INLINE T centreBetween(T oscillator, T envelope, T lfo) noexcept
{
    return roundedToFloat(T(lowestCentre) + T(centreRange) * (oscillator + (envelope - oscillator) * lfo));
}

// A constant-peak band-pass, 0 dB at the centre and nothing at DC and half the sample rate, with a
// bandwidth of a tenth of the centre: b0 = t / (1 + t), a1 = -2 cos w0 / (1 + t), a2 = (1 - t) / (1 + t),
// t = tan(bandwidth / 2), with tan taken as the sine over the cosine. centreTurns is the centre over the
// sample rate, w0 in turns.
template <typename T>
MOONSIFT_DESIGN_INLINE laneTrigonometry::SineCosine<T> bandEdgeFor(T centreTurns) noexcept
{
    const T tenth = centreTurns * T(0.05);
    const T halfBandwidth =
        laneTrigonometry::pick(tenth < T(widestHalfBandwidth), tenth, T(widestHalfBandwidth));
    return laneTrigonometry::sineCosineOfQuarterTurn(halfBandwidth);
}

template <typename T>
MOONSIFT_DESIGN_INLINE BandPass<T> bandPassFor(T cosW0, T edgeSine, T edgeCosine) noexcept
{
    const T n = T(1.0) / (edgeCosine + edgeSine);
    return {edgeSine * n, T(-2.0) * cosW0 * edgeCosine * n, (edgeCosine - edgeSine) * n};
}

template <typename T> MOONSIFT_DESIGN_INLINE BandPass<T> bandPassAround(T centreTurns) noexcept
{
    const auto edge = bandEdgeFor(centreTurns);
    return bandPassFor(laneTrigonometry::cosineOfTurns(centreTurns), edge.sine, edge.cosine);
}

// A run's designs, one per sample, from the phases and envelopes the filter followed.
struct Run
{
    const float* phase;
    const float* envelope;
    // Room for the values on the way: the oscillator, the centres over the sample rate, their cosines and
    // the sine and the cosine of half the bandwidth.
    double* oscillators;
    double* centres; // in hertz
    double* centreTurns;
    double* cosines;
    double* edgeSines;
    double* edgeCosines;
    // Each coefficient twice over, as the left and the right filter take it side by side.
    float* b0Pairs;
    float* a1Pairs;
    float* a2Pairs;
    // Rounded up to whole groups of the widest instruction set: every array holds that many values (the
    // pairs twice as many).
    int paddedLength;
    double lfo;
    double inverseSampleRate;
};

// The widest batch any kernel takes, in doubles; arrays aligned to it suit every instruction set. The
// kernels take four batches at a time.
constexpr int widestBatch = 4;
constexpr int widestGroup = 4 * widestBatch;
constexpr int batchAlignment = 32;

// A batch's worth of floats, each made a double. xsimd 8.1 converts only between types of one width.
template <typename Arch> MOONSIFT_DESIGN_INLINE xsimd::batch<double, Arch> widened(const float* from) noexcept
{
    if constexpr (std::is_same_v<Arch, Avx2>)
        return _mm256_cvtps_pd(_mm_load_ps(from));
    else
        return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(from))));
}

// Each lane rounded to float and written twice, lane after lane.
template <typename Arch>
MOONSIFT_DESIGN_INLINE void storeTwiceAsFloats(const xsimd::batch<double, Arch>& values, float* to) noexcept
{
    if constexpr (std::is_same_v<Arch, Avx2>)
    {
        const __m128 rounded = _mm256_cvtpd_ps(values);
        _mm_store_ps(to, _mm_unpacklo_ps(rounded, rounded));
        _mm_store_ps(to + 4, _mm_unpackhi_ps(rounded, rounded));
    }
    else
    {
        const __m128 rounded = _mm_cvtpd_ps(values);
        _mm_store_ps(to, _mm_unpacklo_ps(rounded, rounded));
    }
}

// In passes (the oscillator, the centres, their cosines, the band edges, the rest), each of whose batches
// waits on few steps before the next can start: a whole design per batch is one long chain of dependent
// steps, and too few batches then fit in the processor's window to run side by side. Each pass is unrolled
// four batches deep for the same reason.
template <typename Arch> void designRun(const Run& run) noexcept
{
    using Lanes = xsimd::batch<double, Arch>;
    constexpr int width = (int)Lanes::size;
    static_assert(widestGroup % (4 * width) == 0);
    // Held in locals: the stores could otherwise change the run's pointers, as far as the compiler knows,
    // and each would be read again for every batch.
    const float* const __restrict phase = run.phase;
    const float* const __restrict envelope = run.envelope;
    double* const __restrict oscillators = run.oscillators;
    double* const __restrict centres = run.centres;
    double* const __restrict centreTurns = run.centreTurns;
    double* const __restrict cosines = run.cosines;
    double* const __restrict edgeSines = run.edgeSines;
    double* const __restrict edgeCosines = run.edgeCosines;
    float* const __restrict b0Pairs = run.b0Pairs;
    float* const __restrict a1Pairs = run.a1Pairs;
    float* const __restrict a2Pairs = run.a2Pairs;
    const int length = run.paddedLength;
    const Lanes lfo(run.lfo);
    const Lanes inverseSampleRate(run.inverseSampleRate);
#pragma GCC unroll 4
    for (int i = 0; i < length; i += width)
        oscillatorAt(widened<Arch>(phase + i)).store_aligned(oscillators + i);
#pragma GCC unroll 4
    for (int i = 0; i < length; i += width)
    {
        const auto centre =
            centreBetween(Lanes::load_aligned(oscillators + i), widened<Arch>(envelope + i), lfo);
        centre.store_aligned(centres + i);
        (centre * inverseSampleRate).store_aligned(centreTurns + i);
    }
#pragma GCC unroll 4
    for (int i = 0; i < length; i += width)
        laneTrigonometry::cosineOfTurns(Lanes::load_aligned(centreTurns + i)).store_aligned(cosines + i);
#pragma GCC unroll 4
    for (int i = 0; i < length; i += width)
    {
        const auto edge = bandEdgeFor(Lanes::load_aligned(centreTurns + i));
        edge.sine.store_aligned(edgeSines + i);
        edge.cosine.store_aligned(edgeCosines + i);
    }
#pragma GCC unroll 4
    for (int i = 0; i < length; i += width)
    {
        const auto design = bandPassFor(Lanes::load_aligned(cosines + i), Lanes::load_aligned(edgeSines + i),
                                        Lanes::load_aligned(edgeCosines + i));
        storeTwiceAsFloats<Arch>(design.b0, b0Pairs + 2 * i);
        storeTwiceAsFloats<Arch>(design.a1, a1Pairs + 2 * i);
        storeTwiceAsFloats<Arch>(design.a2, a2Pairs + 2 * i);
    }
}

extern template void designRun<Sse2>(const Run&) noexcept;
extern template void designRun<Avx2>(const Run&) noexcept;
#undef MOONSIFT_DESIGN_INLINE
} // namespace loopFilterDesign
