#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary slider drawn from a pre-rendered strip of knob pictures: each paint shows the one frame
// of the strip that matches the slider's value. Everything but the drawing is the slider's own.
class FilmStripKnob : public juce::Slider
{
public:
    // The strip holds numFrames frames (at least 1), stacked top to bottom, or left to right when
    // isHorizontal is true. A null image is accepted and draws nothing.
    FilmStripKnob(juce::Image image, int numFrames, bool isHorizontal);
    ~FilmStripKnob() override;

    void paint(juce::Graphics& g) override;

private:
    int numFrames;
    bool isHorizontal;
    juce::Image filmStrip;
    int frameWidth;
    int frameHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilmStripKnob)
};
