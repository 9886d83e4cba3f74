#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The level of a stereo signal over time and frequency: Hann-windowed spectra of both channels,
// summed in power, at evenly spaced moments. What a spectrogram picture shows.
class ShortTimeSpectrum
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;

    // numFrames moments spread evenly over the first `length` samples (audio shorter than that is
    // taken to be followed by silence, so that spectra of an input and its longer output line up).
    ShortTimeSpectrum(const juce::AudioBuffer<float>& audio, double sampleRate, int length, int numFrames);

    int getNumFrames() const { return numFrames; }

    // The loudest level, in dB relative to a full-scale sine, between two frequencies at one moment.
    float levelBetween(int frame, double lowHz, double highHz) const;

    float loudestLevel() const { return loudest; }

private:
    static constexpr int numBins = fftSize / 2 + 1;

    double sampleRate;
    int numFrames;
    std::vector<float> levels; // numFrames x numBins, in dB
    float loudest = -200.0f;
};
