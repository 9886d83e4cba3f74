#pragma once

// Stereo test material with what a phase vocoder finds hardest, synthesised the same way on every machine:
// harmonic plucks that start from silence, held notes with vibrato, noise bursts and single-sample clicks,
// overlapping, with a different part on each side. Its bins cross the point where their phase unwrapping
// turns over all the time, so two engines that round differently part ways sample by sample and can only be
// compared by how they sound.
//
// A noise bed some 90 dB below full scale, from the first sample on, keeps every channel from ever holding a
// whole analysis frame of exact zeros (the first frame already hears it): the pitch shifter starts a note
// that follows such silence afresh, and the material must sound the same to an engine that does and to one
// whose phases kept turning through the silence.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace golden
{
enum class RichSound
{
    pluck,
    heldNote,
    noiseBurst,
    click
};

struct RichEvent
{
    double start; // seconds
    int channel;
    RichSound sound;
    double frequency; // hertz, the fundamental of a pluck or a held note
    float level;      // peak amplitude
};

inline constexpr std::array<RichEvent, 18> richEvents{{
    {0.0, 0, RichSound::pluck, 220.0, 0.3f},
    {0.12, 1, RichSound::pluck, 329.63, 0.25f},
    {0.33, 1, RichSound::click, 0.0, 0.7f},
    {0.42, 0, RichSound::noiseBurst, 0.0, 0.2f},
    {0.60, 1, RichSound::noiseBurst, 0.0, 0.15f},
    {0.70, 0, RichSound::click, 0.0, 0.8f},
    {0.85, 1, RichSound::pluck, 246.94, 0.3f},
    {0.95, 0, RichSound::pluck, 293.66, 0.3f},
    {1.10, 1, RichSound::heldNote, 261.63, 0.2f},
    {1.30, 0, RichSound::heldNote, 196.0, 0.2f},
    {1.60, 1, RichSound::noiseBurst, 0.0, 0.2f},
    {1.75, 0, RichSound::click, 0.0, 0.6f},
    {2.05, 0, RichSound::noiseBurst, 0.0, 0.25f},
    {2.10, 1, RichSound::pluck, 392.0, 0.25f},
    {2.35, 0, RichSound::pluck, 440.0, 0.3f},
    {2.45, 1, RichSound::click, 0.0, 0.7f},
    {2.70, 1, RichSound::noiseBurst, 0.0, 0.2f},
    {2.80, 0, RichSound::click, 0.0, 0.8f},
}};

inline constexpr float noiseBedLevel = 5.0e-5f;
inline constexpr double heldNoteSeconds = 0.8;

// A string-like pluck: harmonics falling as 1/h, the higher ones dying away faster, after a 1 ms attack.
inline double pluckAt(double t, double frequency, double sampleRate)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const double attack = juce::jmin(1.0, t / 0.001);
    double sum = 0.0, norm = 0.0;
    for (int h = 1; h <= 16 && h * frequency < 0.45 * sampleRate; ++h)
    {
        sum += std::sin(twoPi * h * frequency * t) * std::exp(-t * (2.0 + 0.8 * h)) / h;
        norm += 1.0 / h;
    }
    return attack * sum / norm;
}

// A bowed-like note: harmonics falling as 1/h^2 with a 5 Hz vibrato, 80 ms in, held, 100 ms out.
inline double heldNoteAt(double t, double frequency)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    if (t > heldNoteSeconds)
        return 0.0;
    const double envelope = juce::jmin(1.0, t / 0.08, (heldNoteSeconds - t) / 0.1);
    // The phase of a frequency swinging by 0.3 % at 5 Hz.
    const double cycles = frequency * (t - 0.003 / (twoPi * 5.0) * std::cos(twoPi * 5.0 * t));
    double sum = 0.0, norm = 0.0;
    for (int h = 1; h <= 8; ++h)
    {
        sum += std::sin(twoPi * h * cycles) / (h * h);
        norm += 1.0 / (h * h);
    }
    return envelope * sum / norm;
}

inline juce::AudioBuffer<float> richSignal(double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> signal(2, numSamples);
    signal.clear();

    for (int channel = 0; channel < 2; ++channel)
    {
        juce::Random bed(100 + channel);
        for (int i = 0; i < numSamples; ++i)
            signal.setSample(channel, i, noiseBedLevel * (2.0f * bed.nextFloat() - 1.0f));
    }

    for (size_t e = 0; e < richEvents.size(); ++e)
    {
        const auto& event = richEvents[e];
        auto* out = signal.getWritePointer(event.channel);
        const auto begin = (int)std::lround(event.start * sampleRate);
        if (event.sound == RichSound::click)
        {
            if (begin < numSamples)
                out[begin] += event.level;
            continue;
        }
        juce::Random noise((juce::int64)e + 1);
        for (int i = begin; i < numSamples; ++i)
        {
            const double t = (i - begin) / sampleRate;
            double value = 0.0;
            switch (event.sound)
            {
                case RichSound::pluck:
                    value = pluckAt(t, event.frequency, sampleRate);
                    break;
                case RichSound::heldNote:
                    value = heldNoteAt(t, event.frequency);
                    break;
                case RichSound::noiseBurst:
                    // 3 ms in, then dying away with a 40 ms time constant.
                    value =
                        juce::jmin(1.0, t / 0.003) * std::exp(-t / 0.04) * (2.0 * noise.nextFloat() - 1.0);
                    break;
                case RichSound::click:
                    break;
            }
            out[i] += (float)(event.level * value);
        }
    }
    return signal;
}
} // namespace golden
