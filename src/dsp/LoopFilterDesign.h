#pragma once

#include "LaneTrigonometry.h"
#include "VectorArch.h"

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

// The centre in hertz: a sine LFO at `phase` (in cycles) and the envelope, blended by lfo.
template <typename T> MOONSIFT_DESIGN_INLINE T centreFor(T phase, T envelope, T lfo) noexcept
{
    const T oscillator = T(0.5) + T(0.5) * laneTrigonometry::roughSineOfTurns(phase);
    return roundedToFloat(T(lowestCentre) + T(centreRange) * (oscillator + (envelope - oscillator) * lfo));
}

// A constant-peak band-pass, 0 dB at the centre and nothing at DC and half the sample rate, with a
// bandwidth of a tenth of the centre: b0 = t / (1 + t), a1 = -2 cos w0 / (1 + t), a2 = (1 - t) / (1 + t),
// t = tan(bandwidth / 2), with tan taken as the sine over the cosine. centreTurns is the centre over the
// sample rate, w0 in turns.
template <typename T> MOONSIFT_DESIGN_INLINE BandPass<T> bandPassFor(T centreTurns, T cosW0) noexcept
{
    const T tenth = centreTurns * T(0.05);
    const T halfBandwidth =
        laneTrigonometry::pick(tenth < T(widestHalfBandwidth), tenth, T(widestHalfBandwidth));
    const auto edge = laneTrigonometry::sineCosineOfQuarterTurn(halfBandwidth);
    const T n = T(1.0) / (edge.cosine + edge.sine);
    return {edge.sine * n, T(-2.0) * cosW0 * edge.cosine * n, (edge.cosine - edge.sine) * n};
}

template <typename T> MOONSIFT_DESIGN_INLINE BandPass<T> bandPassAround(T centreTurns) noexcept
{
    return bandPassFor(centreTurns, laneTrigonometry::cosineOfTurns(centreTurns));
}

// A run's designs, one per sample, from the phases and envelopes the filter followed.
struct Run
{
    const double* phase;
    const double* envelope;
    double* centreTurns; // room for the centres over the sample rate
    double* b0;
    double* a1;
    double* a2;
    // Rounded up to whole batches of the widest instruction set: every array holds that many values.
    int paddedLength;
    double lfo;
    double inverseSampleRate;
};

// The widest batch any kernel takes, in doubles; arrays aligned to it suit every instruction set.
constexpr int widestBatch = 4;
constexpr int batchAlignment = 32;

// In three passes (the centres, their cosines, the rest), each of whose batches waits on few steps before
// the next can start: a whole design per batch is one long chain of dependent steps, and too few batches
// then fit in the processor's window to run side by side.
template <typename Arch> void designRun(const Run& run) noexcept
{
    using Lanes = xsimd::batch<double, Arch>;
    constexpr int lanes = (int)Lanes::size;
    static_assert(widestBatch % lanes == 0);
    const Lanes lfo(run.lfo);
    const Lanes inverseSampleRate(run.inverseSampleRate);
    for (int i = 0; i < run.paddedLength; i += lanes)
    {
        const auto centre =
            centreFor(Lanes::load_aligned(run.phase + i), Lanes::load_aligned(run.envelope + i), lfo);
        (centre * inverseSampleRate).store_aligned(run.centreTurns + i);
    }
    // a1 holds cos w0 until the last pass.
    for (int i = 0; i < run.paddedLength; i += lanes)
        laneTrigonometry::cosineOfTurns(Lanes::load_aligned(run.centreTurns + i)).store_aligned(run.a1 + i);
    for (int i = 0; i < run.paddedLength; i += lanes)
    {
        const auto design =
            bandPassFor(Lanes::load_aligned(run.centreTurns + i), Lanes::load_aligned(run.a1 + i));
        design.b0.store_aligned(run.b0 + i);
        design.a1.store_aligned(run.a1 + i);
        design.a2.store_aligned(run.a2 + i);
    }
}

extern template void designRun<Sse2>(const Run&) noexcept;
extern template void designRun<Avx2>(const Run&) noexcept;
#undef MOONSIFT_DESIGN_INLINE
} // namespace loopFilterDesign
