#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Small generated signals, files made from them, and the measurements the render tests make.
namespace TestAudio
{
enum class FileFormat
{
    wavFloat,
    wav16,
    aiff24,
    flac24,
};

juce::AudioBuffer<float> sine(int channels, double sampleRate, double seconds, double frequency, float level);

// A 5 ms burst of a 2 kHz tone at `at` seconds on one channel, silence elsewhere: an echo's marker.
juce::AudioBuffer<float> burst(int channels, int channel, double sampleRate, double seconds, double at);

void write(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
           FileFormat format);

struct Decoded
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    bool usesFloatingPointData = false;
};

// Reads a WAV file, or WAV bytes as a program printed them.
Decoded read(const juce::File& file);
Decoded read(const std::string& bytes);

// The largest difference between two buffers of the same shape.
float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// The level, in dB, of one frequency in a stretch of one channel (a single-bin Fourier transform).
double levelAt(const juce::AudioBuffer<float>& audio, int channel, double sampleRate, double frequency,
               double fromSeconds, double toSeconds);

// Root-mean-square level of a stretch of one channel, in dB.
double rmsLevel(const juce::AudioBuffer<float>& audio, int channel, double sampleRate, double fromSeconds,
                double toSeconds);
} // namespace TestAudio
