#pragma once

// Whether two renders sound the same, channel by channel: their loudness over time, in 50 ms windows, and
// their spectral balance, in third-octave bands over the whole render. Two engines that differ only in how
// they round agree on both (within a quarter of a decibel and half a decibel) even where their waveforms
// have long parted; a fault in what the engine does (a wrong pitch, a missing echo, a filter off its
// centre) moves them by several decibels.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace measures
{
inline constexpr double windowSeconds = 0.05;
// Windows quieter than this in both renders are left out: there the level is only the noise of the tail.
inline constexpr double quietestWindowDb = -60.0;
inline constexpr double allowedWindowDb = 0.5;

// Third-octave bands centred on 1 kHz x 2^(n/3), 50 Hz to 16 kHz.
inline constexpr int lowestBand = -13;
inline constexpr int highestBand = 12;
// Bands this far below the strongest band of both renders are left out.
inline constexpr double bandRangeDb = 60.0;
inline constexpr double allowedBandDb = 1.0;
inline constexpr int spectrumOrder = 13;

inline double toDb(double power)
{
    return 10.0 * std::log10(std::max(power, 1.0e-30));
}

// Mean-square level of each whole 50 ms window, in dB relative to full scale.
inline std::vector<double> windowLevelsDb(const juce::AudioBuffer<float>& audio, int channel,
                                          double sampleRate)
{
    const auto length = (int)std::lround(windowSeconds * sampleRate);
    const auto* samples = audio.getReadPointer(channel);
    std::vector<double> levels;
    for (int start = 0; start + length <= audio.getNumSamples(); start += length)
    {
        double power = 0.0;
        for (int i = start; i < start + length; ++i)
            power += (double)samples[i] * samples[i];
        levels.push_back(toDb(power / length));
    }
    return levels;
}

// The power in each band, in dB on an arbitrary but common scale: the average power spectrum of Hann-windowed
// frames of 8192 samples overlapping by half, summed over the bins whose centres fall in the band.
inline std::vector<double> bandLevelsDb(const juce::AudioBuffer<float>& audio, int channel, double sampleRate)
{
    constexpr int size = 1 << spectrumOrder;
    juce::dsp::FFT fft(spectrumOrder);
    std::vector<float> window((size_t)size);
    for (int j = 0; j < size; ++j)
        window[(size_t)j] = (float)(0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * j / size));

    std::vector<double> spectrum((size_t)size / 2 + 1, 0.0);
    std::vector<float> frame((size_t)size * 2);
    const auto* samples = audio.getReadPointer(channel);
    for (int start = 0; start < audio.getNumSamples(); start += size / 2)
    {
        std::fill(frame.begin(), frame.end(), 0.0f);
        for (int j = 0; j < size && start + j < audio.getNumSamples(); ++j)
            frame[(size_t)j] = samples[start + j] * window[(size_t)j];
        fft.performFrequencyOnlyForwardTransform(frame.data(), true);
        for (size_t k = 0; k < spectrum.size(); ++k)
            spectrum[k] += (double)frame[k] * frame[k];
    }

    std::vector<double> levels;
    for (int n = lowestBand; n <= highestBand; ++n)
    {
        const double centre = 1000.0 * std::pow(2.0, n / 3.0);
        const double lower = centre * std::pow(2.0, -1.0 / 6.0);
        const double upper = centre * std::pow(2.0, 1.0 / 6.0);
        double power = 0.0;
        for (size_t k = 0; k < spectrum.size(); ++k)
        {
            const double frequency = (double)k * sampleRate / size;
            if (frequency >= lower && frequency < upper)
                power += spectrum[k];
        }
        levels.push_back(toDb(power));
    }
    return levels;
}

// How far one channel of a render is from the same channel of a reference, by both measures.
struct Agreement
{
    double worstWindowDb = 0.0; // the largest difference of a window's level
    int windowsCompared = 0;
    double worstBandDb = 0.0; // the largest difference of a band's level
    int bandsCompared = 0;

    bool soundsTheSame() const { return worstWindowDb <= allowedWindowDb && worstBandDb <= allowedBandDb; }
};

inline Agreement compare(const juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& reference,
                         int channel, double sampleRate)
{
    Agreement agreement;

    const auto renderedWindows = windowLevelsDb(rendered, channel, sampleRate);
    const auto referenceWindows = windowLevelsDb(reference, channel, sampleRate);
    for (size_t w = 0; w < std::min(renderedWindows.size(), referenceWindows.size()); ++w)
    {
        if (std::max(renderedWindows[w], referenceWindows[w]) <= quietestWindowDb)
            continue;
        agreement.worstWindowDb =
            std::max(agreement.worstWindowDb, std::abs(renderedWindows[w] - referenceWindows[w]));
        ++agreement.windowsCompared;
    }

    const auto renderedBands = bandLevelsDb(rendered, channel, sampleRate);
    const auto referenceBands = bandLevelsDb(reference, channel, sampleRate);
    const double strongest = std::max(*std::max_element(renderedBands.begin(), renderedBands.end()),
                                      *std::max_element(referenceBands.begin(), referenceBands.end()));
    for (size_t b = 0; b < referenceBands.size(); ++b)
    {
        if (std::max(renderedBands[b], referenceBands[b]) <= strongest - bandRangeDb)
            continue;
        agreement.worstBandDb =
            std::max(agreement.worstBandDb, std::abs(renderedBands[b] - referenceBands[b]));
        ++agreement.bandsCompared;
    }
    return agreement;
}
} // namespace measures
