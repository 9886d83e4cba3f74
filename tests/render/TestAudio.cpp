#include "TestAudio.h"

#include <cmath>

namespace TestAudio
{
juce::AudioBuffer<float> sine(int channels, double sampleRate, double seconds, double frequency, float level)
{
    juce::AudioBuffer<float> audio(channels, (int)std::lround(seconds * sampleRate));
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            // A different phase per channel, so the channels are told apart.
            const auto phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate + channel;
            audio.setSample(channel, i, level * (float)std::sin(phase));
        }
    return audio;
}

juce::AudioBuffer<float> burst(int channels, int channel, double sampleRate, double seconds, double at)
{
    juce::AudioBuffer<float> audio(channels, (int)std::lround(seconds * sampleRate));
    audio.clear();
    const auto first = (int)std::lround(at * sampleRate);
    const auto length = (int)std::lround(0.005 * sampleRate);
    for (int i = 0; i < length; ++i)
    {
        const auto envelope = std::sin(juce::MathConstants<double>::pi * i / length);
        audio.setSample(
            channel, first + i,
            (float)(0.5 * envelope * std::sin(juce::MathConstants<double>::twoPi * 2000.0 * i / sampleRate)));
    }
    return audio;
}

void write(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
           FileFormat format)
{
    std::unique_ptr<juce::AudioFormat> audioFormat;
    int bits = 24;
    switch (format)
    {
        case FileFormat::wavFloat:
            audioFormat = std::make_unique<juce::WavAudioFormat>();
            bits = 32;
            break;
        case FileFormat::wav16:
            audioFormat = std::make_unique<juce::WavAudioFormat>();
            bits = 16;
            break;
        case FileFormat::aiff24:
            audioFormat = std::make_unique<juce::AiffAudioFormat>();
            break;
        case FileFormat::flac24:
            audioFormat = std::make_unique<juce::FlacAudioFormat>();
            break;
    }
    file.deleteFile();
    auto* stream = new juce::FileOutputStream(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        audioFormat->createWriterFor(stream, sampleRate, (unsigned int)audio.getNumChannels(), bits, {}, 0));
    jassert(writer != nullptr);
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

namespace
{
Decoded decode(std::unique_ptr<juce::InputStream> stream)
{
    Decoded decoded;
    // A render that failed leaves no file to open: the test then fails on the empty audio, not here.
    if (stream == nullptr)
        return decoded;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
    if (reader == nullptr)
        return decoded;
    decoded.sampleRate = reader->sampleRate;
    decoded.bitsPerSample = reader->bitsPerSample;
    decoded.usesFloatingPointData = reader->usesFloatingPointData;
    decoded.audio.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&decoded.audio, 0, (int)reader->lengthInSamples, 0, true, true);
    return decoded;
}
} // namespace

Decoded read(const juce::File& file)
{
    return decode(file.createInputStream());
}

Decoded read(const std::string& bytes)
{
    return decode(std::make_unique<juce::MemoryInputStream>(bytes.data(), bytes.size(), true));
}

float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax(largest, std::abs(a.getSample(channel, i) - b.getSample(channel, i)));
    return largest;
}

double levelAt(const juce::AudioBuffer<float>& audio, int channel, double sampleRate, double frequency,
               double fromSeconds, double toSeconds)
{
    const auto first = juce::jlimit(0, audio.getNumSamples(), (int)(fromSeconds * sampleRate));
    const auto last = juce::jlimit(first, audio.getNumSamples(), (int)(toSeconds * sampleRate));
    double re = 0.0, im = 0.0;
    for (int i = first; i < last; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
        re += audio.getSample(channel, i) * std::cos(phase);
        im += audio.getSample(channel, i) * std::sin(phase);
    }
    // A sine of amplitude A over the stretch gives A (0 dB for full scale).
    const auto amplitude = 2.0 * std::sqrt(re * re + im * im) / juce::jmax(1, last - first);
    return 20.0 * std::log10(amplitude + 1.0e-12);
}

double rmsLevel(const juce::AudioBuffer<float>& audio, int channel, double sampleRate, double fromSeconds,
                double toSeconds)
{
    const auto first = juce::jlimit(0, audio.getNumSamples(), (int)(fromSeconds * sampleRate));
    const auto last = juce::jlimit(first, audio.getNumSamples(), (int)(toSeconds * sampleRate));
    if (last == first)
        return -240.0;
    return 20.0 * std::log10(audio.getRMSLevel(channel, first, last - first) + 1.0e-12);
}
} // namespace TestAudio
