#pragma once

#include <juce_core/juce_core.h>

// A one-line progress bar on standard error, redrawn in place, for renders long enough to wait for.
class ProgressBar
{
public:
    // Shown only when enabled and the render covers more than a second of audio.
    ProgressBar(bool enabled, double inputSeconds, double expectedTailSeconds);
    ~ProgressBar();

    void update(double renderedSeconds);
    // Ends the line, so whatever is printed next starts on a fresh one.
    void finish();

private:
    void draw(const juce::String& line);

    bool shown;
    bool live; // standard error is a terminal, where the bar can be redrawn in place
    double inputSeconds;
    double expectedTailSeconds;
    juce::String latestLine; // the bar as it stands
    juce::String lastLine;   // the bar as last drawn
    bool finished = false;
};
