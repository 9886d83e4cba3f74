#pragma once

#include "ProgressBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// How long to keep rendering once the input has run out: a fixed time, or else until the output has
// stayed below -90 dBFS for a whole echo period (plus as long as an echo trails), but never beyond the cap.
struct TailRule
{
    std::optional<double> fixedSeconds;
    double echoPeriodSeconds = 2.0;
    double capSeconds = 60.0;
};

// Feeds audio through a plug-in block by block, as a DAW's offline export does, and collects the output.
class RenderLoop
{
public:
    RenderLoop(juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

    // Prepares the plug-in for an offline render; Moonsift takes its bypass setting from the parameters
    // as they stand now.
    void prepare();

    // Renders stereo input and its tail into stereo output.
    juce::AudioBuffer<float> render(const juce::AudioBuffer<float>& input, const TailRule& tail,
                                    ProgressBar& progress);

private:
    void processBlock(int numSamples);

    juce::AudioPluginInstance& plugin;
    double sampleRate;
    int blockSize;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
};
