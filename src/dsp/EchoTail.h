#pragma once

#include "BlockParameters.h"
#include "PingPongDelay.h"
#include "PitchShifter.h"

#include <algorithm>
#include <cmath>

// How long the output stays audible once the input has stopped: the tail the host is told, and the level
// below which the render tool counts the echoes as gone.
namespace EchoTail
{
inline constexpr double silenceDecibels = -90.0;

inline double silenceGain()
{
    return std::pow(10.0, silenceDecibels / 20.0);
}

// The band-pass in the loop rings on after whatever excites it; at its lowest centre (200 Hz, 20 Hz wide)
// the ring takes this long to fall by 60 dB, and it starts well below the echo that sets it off.
inline constexpr double bandPassRingSeconds = 0.11;

// How far behind its nominal arrival an echo's last audible sample can come: the pitch shifter's frame
// and output ring, then the band-pass's ring.
inline double echoTrailSeconds(double sampleRate)
{
    const auto frameSeconds =
        sampleRate > 0.0 ? (PitchShifter::fftSize + PitchShifter::outputRingLength) / sampleRate : 0.0;
    return frameSeconds + bandPassRingSeconds;
}

// The estimate below leaves out what the pitch shifter adds to a click's peak (a fraction of a decibel) and
// the band-pass's share of each echo, so it counts the echoes down this much further than silence: an echo
// it puts just under the line is still covered.
inline constexpr double estimateHeadroomDecibels = 6.0;

// Seconds from a full-scale impulse at the input until the echoes of the loop, set as p says, have fallen
// below silenceDecibels for good. Each trip round the loop scales an echo by feedback, by mix (the share
// of the delayed signal in what the loop passes on) and by what the blend keeps of it: the band-pass lets
// next to nothing of an echo through, so the blend keeps the unfiltered half. The first echo is the
// heavier side's weighted input, with what the other side fed back at once, through the same blend and
// the output gain.
inline double secondsUntilSilent(const BlockParameters& p, double sampleRate)
{
    const double kept = 1.0 - delayLoopKernels::filterBlend;
    const double weight = std::max((double)p.balance, 1.0 - p.balance);
    const double firstEcho =
        delayLoopKernels::outputGain * kept * p.mix * weight * (1.0 + p.feedback * (1.0 - p.mix) * kept);
    const double perTrip = p.feedback * p.mix * kept;
    const double trail = echoTrailSeconds(sampleRate);
    const double countedDownTo = std::pow(10.0, (silenceDecibels - estimateHeadroomDecibels) / 20.0);

    if (firstEcho <= countedDownTo)
        return trail;
    if (perTrip <= 0.0)
        return p.delay + trail;
    const double tripsAfterFirst = std::log(firstEcho / countedDownTo) / std::log(1.0 / perTrip);
    return p.delay * (1.0 + tripsAfterFirst) + trail;
}
} // namespace EchoTail
