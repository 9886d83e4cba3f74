#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a user does at the screen, done with the desktop's own tools so that the click and the picture go
// through the X server exactly as a person's would.
namespace DesktopTools
{
// A photograph of the whole screen (ImageMagick's import); a null image when it fails.
juce::Image photographScreen(const juce::File& scratchFile);

// Gives the keyboard focus to the window at the point (xdotool), as a window manager does with the window
// that opens under the pointer. False when the tool failed.
bool focusWindowAt(juce::Point<int> screenPosition);

// Moves the pointer to the point (xdotool). False when the tool failed.
bool movePointerTo(juce::Point<int> screenPosition);

// Moves the pointer to the point and clicks the left button (xdotool). False when the tool failed.
bool clickAt(juce::Point<int> screenPosition);
} // namespace DesktopTools
