#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reading the input file and encoding the rendered WAV, with one-line complaints for whatever goes wrong.
namespace AudioFiles
{
// Reads a mono or stereo WAV, AIFF or FLAC file whole, as stereo (a mono file on both channels).
juce::Result readStereo(const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate);

// Encodes stereo audio as a WAV file in memory: 24-bit integer or 32-bit float samples.
juce::Result encodeWav(const juce::AudioBuffer<float>& audio, double sampleRate, bool floatSamples,
                       juce::MemoryBlock& encoded);

} // namespace AudioFiles
