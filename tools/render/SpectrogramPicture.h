#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

// A picture of an input's and its output's spectrograms, one above the other on the same time and
// frequency axes, so the echoes and the transposition can be seen without listening.
namespace SpectrogramPicture
{
struct Panel
{
    const juce::AudioBuffer<float>* audio;
    juce::String title;
};

juce::Image draw(const Panel& input, const Panel& output, double sampleRate);

// The picture as PNG file contents.
juce::MemoryBlock encodePng(const juce::Image& picture);
} // namespace SpectrogramPicture
