#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

// Does on the message thread what a host and a user do with the plug-in's window: open it, paint it, click
// its buttons, turn its knobs, pick presets, and close it again, as often as asked.
class EditorWorkout
{
public:
    EditorWorkout(juce::AudioProcessor& processorToShow, std::uint32_t seed);
    ~EditorWorkout();

    void open();
    // Paints the whole window into an image, as the host's window would be painted.
    void paint();
    // Clicks one button, moves one knob or picks one preset, chosen at random, and delivers what follows.
    void operate();
    void close();
    bool isOpen() const noexcept { return editor != nullptr; }

    int openings() const noexcept { return openCount; }
    int paints() const noexcept { return paintCount; }
    int actions() const noexcept { return actionCount; }

private:
    juce::AudioProcessor& processor;
    juce::Random random;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Image canvas;
    juce::Array<juce::Component*> controls;
    int openCount = 0;
    int paintCount = 0;
    int actionCount = 0;
};
