/*
 * Builds a two-channel clip frame by frame, multiplying each tone or noise sample by an envelope
 * that is zero outside its burst. Burst times are given in seconds and turned into frames, so the
 * layout keeps its timing at other sample rates. From 0.45 s on, both channels are silent.
 */
#include "TestSignal.h"

#include <cstdint>

namespace
{
// A triangle wave from an exact integer phase accumulator, in -1..1.
double triangle(uint64_t frame, uint64_t frequencyHz, uint64_t sampleRate)
{
    // At 48000 Hz and 220 Hz, frame 60 gives 13200 / 48000 = 0.275 and so a level of 0.1. Taking
    // the remainder in integers keeps rounding errors from building up over a long clip.
    const auto phase =
        static_cast<double>((frame * frequencyHz) % sampleRate) / static_cast<double>(sampleRate);
    return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
}

// Rises and falls linearly over `ramp` frames at each end of [begin, end); 0 outside.
double burstEnvelope(size_t frame, size_t begin, size_t end, size_t ramp)
{
    if (frame < begin || frame >= end)
        return 0.0;
    const auto fromStart = static_cast<double>(frame - begin) / static_cast<double>(ramp);
    const auto toEnd = static_cast<double>(end - frame) / static_cast<double>(ramp);
    const auto level = fromStart < toEnd ? fromStart : toEnd;
    return level < 1.0 ? level : 1.0;
}
} // namespace

AudioClip makeTestSignal(double sampleRate, size_t frameCount)
{
    const auto rate = static_cast<uint64_t>(sampleRate);
    const auto at = [rate](double seconds)
    { return static_cast<size_t>(seconds * static_cast<double>(rate)); };

    AudioClip clip;
    clip.channels.assign(2, std::vector<float>(frameCount, 0.0f));
    uint32_t noiseState = 0x2545F491u;
    double smoothedNoise = 0.0;
    for (size_t frame = 0; frame < frameCount; ++frame)
    {
        // The generator and the smoothing run on every frame, silent ones too, so a noise sample
        // depends on its frame number alone.
        noiseState = noiseState * 1664525u + 1013904223u;
        const auto noise = static_cast<double>(noiseState >> 8) / static_cast<double>(1u << 23) - 1.0;
        smoothedNoise += 0.2 * (noise - smoothedNoise);

        const auto leftTone = triangle(frame, 220, rate) * burstEnvelope(frame, 0, at(0.25), at(0.01));
        const auto rightTone = triangle(frame, 330, rate) * burstEnvelope(frame, at(0.1), at(0.3), at(0.01));
        const auto noiseBurst = smoothedNoise * burstEnvelope(frame, at(0.4), at(0.45), at(0.005));
        clip.channels[0][frame] = static_cast<float>(0.3 * leftTone + 0.2 * noiseBurst);
        clip.channels[1][frame] = static_cast<float>(0.3 * rightTone - 0.2 * noiseBurst);
    }
    return clip;
}
