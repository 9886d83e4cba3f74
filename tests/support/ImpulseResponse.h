#pragma once

// A single click through a plug-in, and where its output dies away.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace impulse
{
// The level below which output counts as silence: -90 dBFS.
inline float silence()
{
    return juce::Decibels::decibelsToGain(-90.0f);
}

// Stereo audio of the given length, silent but for one sample of the given height on both channels.
inline juce::AudioBuffer<float> click(int numSamples, int at = 0, float height = 1.0f)
{
    juce::AudioBuffer<float> audio(2, numSamples);
    audio.clear();
    audio.setSample(0, at, height);
    audio.setSample(1, at, height);
    return audio;
}

// The index of the last sample, on any channel, at or above silence(); -1 if there is none.
inline int lastAudibleSample(const juce::AudioBuffer<float>& audio)
{
    for (int i = audio.getNumSamples(); --i >= 0;)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            if (std::abs(audio.getSample(channel, i)) >= silence())
                return i;
    return -1;
}

// The index of the loudest sample on the channel.
inline int loudestSample(const juce::AudioBuffer<float>& audio, int channel)
{
    int loudest = 0;
    for (int i = 1; i < audio.getNumSamples(); ++i)
        if (std::abs(audio.getSample(channel, i)) > std::abs(audio.getSample(channel, loudest)))
            loudest = i;
    return loudest;
}
} // namespace impulse
