#pragma once

#include "DrawnText.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Whether a popup menu's items can be read, judged from a photograph: each item's text as the framework's
// look draws a menu item of that size and text colour, looked for near the row where the item belongs.
namespace MenuItems
{
struct Found
{
    DrawnText::Match text;
    // From the row given to where the text matched best, in pixels.
    juce::Point<int> shift;
};

// The best match of the item's text within maxShift pixels each way of row (window pixels).
Found find(const juce::Image& photograph, juce::Point<int> windowOnScreen, juce::Rectangle<int> row,
           const juce::String& text, bool ticked, juce::Colour textColour, int maxShift);

// Of the pixels of the item's background (the row but its text and its edge), the share that has colour.
float backgroundShare(const juce::Image& photograph, juce::Point<int> windowOnScreen,
                      juce::Rectangle<int> row, const juce::String& text, bool ticked, juce::Colour colour);
} // namespace MenuItems
