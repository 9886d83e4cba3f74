#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Transposes each channel by whole semitones. Stand-in: passes audio through unchanged.
class PitchShifter
{
public:
    void preparePitchShifter(int numChannels);
    void beginPitchBlock(float pitchLeft, float pitchRight);
    void runPitchShifter(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
    void resetPitchPositions();
    void endPitchBlock();
};
