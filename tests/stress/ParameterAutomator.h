#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <thread>

// Automates every parameter of a processor from a thread of its own, as a host's automation lanes do:
// random values, the ends of the range and values a little outside it, some inside change gestures.
class ParameterAutomator
{
public:
    ParameterAutomator(juce::AudioProcessor& processorToAutomate, std::uint32_t seed);
    ~ParameterAutomator();

    void start();
    // Stops and joins the thread; returns how many values it set.
    std::int64_t stop();

private:
    void run();
    float nextValue();

    juce::AudioProcessor& processor;
    juce::Random random;
    std::int64_t changes = 0;
    std::atomic<bool> keepAutomating{false};
    std::thread thread;
};
