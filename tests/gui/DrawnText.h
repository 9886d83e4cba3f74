#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Whether a text is on screen, judged from a photograph: the pixels that the text's glyphs cover fully take
// the text's colour whatever lies behind them, and the pixels they leave untouched show the background,
// which does not have exactly that colour. A different text, or the same text placed elsewhere, covers
// other pixels.
namespace DrawnText
{
struct Match
{
    // Of the pixels the text covers fully, the share that has its colour in the photograph.
    float coveredShown;
    // The pixels the text leaves untouched but that have its colour, as a share of those it covers fully.
    float strayShown;
};

// Compares the photograph of a window whose top-left corner is at windowOnScreen with text drawn centred in
// area (window pixels) with font and colour.
Match compare(const juce::Image& photograph, juce::Point<int> windowOnScreen, const juce::String& text,
              juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour);

// The same for text that draw paints in colour, in window pixels, within bounds.
Match compareDrawing(const juce::Image& photograph, juce::Point<int> windowOnScreen,
                     juce::Rectangle<int> bounds, juce::Colour colour,
                     const std::function<void(juce::Graphics&)>& draw);
} // namespace DrawnText
