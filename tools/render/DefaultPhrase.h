#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The phrase rendered when the user gives no input file: a few plucked notes and a drum hit,
// synthesised here so the first run needs nothing but the tool.
namespace DefaultPhrase
{
inline constexpr double sampleRate = 48000.0;

// The phrase as stereo audio at sampleRate; the same samples on every call.
juce::AudioBuffer<float> synthesise();
} // namespace DefaultPhrase
