#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>
#include <vector>

// Windows on the display named by the environment's DISPLAY, found, typed into and photographed with the
// desktop's own tools (xdotool, ImageMagick's import), so that keys and pictures go through the X server
// as a person's at that screen would. There is no window manager on the test's display: the keyboard
// focus goes where these functions put it.
namespace DisplayWindows
{
using Environment = std::map<std::string, std::string>;

// The id of a visible window with exactly this title, or an empty string.
std::string visibleNamed(const std::string& title, const Environment& environment);

// The window's place on the screen; empty when the window is not there.
juce::Rectangle<int> boundsOf(const std::string& window, const Environment& environment);

bool click(juce::Point<int> screenPosition, const Environment& environment);

// Gives the window the keyboard focus.
bool focus(const std::string& window, const Environment& environment);

// Presses the keys in turn (xdotool's names: "alt+c", "End"), for the window with the focus or the menu
// that holds the keyboard.
bool pressKeys(const std::vector<std::string>& keys, const Environment& environment);

// What the screen shows in the area, photographed through the file; a null image when that fails.
juce::Image photograph(juce::Rectangle<int> area, const juce::File& scratchFile,
                       const Environment& environment);
} // namespace DisplayWindows
