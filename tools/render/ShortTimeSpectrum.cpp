/*
 * Turns audio into a grid of decibel levels, one row per moment and one column per frequency bin.
 * The constructor does all the transforms, adding the channels' power and noting the loudest level
 * on the way. Lookups afterwards only read the grid, so a caller can make one for every pixel.
 */
#include "ShortTimeSpectrum.h"

#include <cmath>
#include <complex>

namespace
{
using Complex = std::complex<double>;

// In-place iterative radix-2 transform; the tool's host library carries no DSP module, and one small
// transform is all a picture needs.
void transform(std::vector<Complex>& data)
{
    const auto size = data.size();
    // Bit-reversed order is what lets the butterflies below work in place; j counts up with its
    // carry running downwards from the top bit. For size 8, i = 1 gives j = 4, so those two trade
    // places. The size must be a power of two.
    for (size_t i = 1, j = 0; i < size; ++i)
    {
        auto bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (size_t length = 2; length <= size; length <<= 1)
    {
        const auto angle = -2.0 * juce::MathConstants<double>::pi / (double)length;
        const Complex step(std::cos(angle), std::sin(angle));
        for (size_t start = 0; start < size; start += length)
        {
            Complex twiddle(1.0, 0.0);
            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto even = data[start + k];
                const auto odd = data[start + k + length / 2] * twiddle;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
                twiddle *= step;
            }
        }
    }
}
} // namespace

ShortTimeSpectrum::ShortTimeSpectrum(const juce::AudioBuffer<float>& audio, double rate, int length,
                                     int frames)
    : sampleRate(rate), numFrames(juce::jmax(1, frames)), levels((size_t)numFrames * numBins, -200.0f)
{
    std::vector<double> window(fftSize);
    for (int i = 0; i < fftSize; ++i)
        window[(size_t)i] = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / fftSize);
    // A full-scale sine peaks at a quarter of the frame length through a Hann window.
    const auto fullScale = (double)fftSize / 4.0;

    std::vector<Complex> spectrum(fftSize);
    std::vector<double> power(numBins);
    for (int frame = 0; frame < numFrames; ++frame)
    {
        // Each moment is the middle of its share of the length. With 48000 samples and 1106 frames
        // the first centre is 21, so that frame starts at -2027 and takes zeros up to sample 0.
        const auto centre = (int)((frame + 0.5) * length / numFrames);
        std::fill(power.begin(), power.end(), 0.0);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const auto* samples = audio.getReadPointer(channel);
            for (int i = 0; i < fftSize; ++i)
            {
                const auto index = centre - fftSize / 2 + i;
                const auto sample = index >= 0 && index < audio.getNumSamples() ? samples[index] : 0.0f;
                spectrum[(size_t)i] = Complex(sample * window[(size_t)i], 0.0);
            }
            transform(spectrum);
            for (int bin = 0; bin < numBins; ++bin)
                power[(size_t)bin] += std::norm(spectrum[(size_t)bin]);
        }
        for (int bin = 0; bin < numBins; ++bin)
        {
            // The tiny offset keeps the logarithm finite, putting silence at -200 dB. Since
            // channels add in power, a full-scale sine in both reads about +3 dB.
            const auto level =
                (float)(10.0 * std::log10(power[(size_t)bin] / (fullScale * fullScale) + 1.0e-20));
            levels[(size_t)frame * numBins + (size_t)bin] = level;
            loudest = juce::jmax(loudest, level);
        }
    }
}

float ShortTimeSpectrum::levelBetween(int frame, double lowHz, double highHz) const
{
    const auto binWidth = sampleRate / fftSize;
    const auto first = juce::jlimit(0, numBins - 1, (int)std::lround(lowHz / binWidth));
    // Limiting from first upwards keeps the range from being empty. At 48 kHz a bin is about 11.7
    // Hz wide, so 40 to 40.7 Hz rounds to bin 3 at both ends.
    const auto last = juce::jlimit(first, numBins - 1, (int)std::lround(highHz / binWidth));
    const auto* row = levels.data() + (size_t)juce::jlimit(0, numFrames - 1, frame) * numBins;
    return *std::max_element(row + first, row + last + 1);
}
