#pragma once

#include <juce_graphics/juce_graphics.h>

// Whether a knob is on screen, judged from a photograph: the knob is an open ring of two flat colours (pale
// blue-white and grey) on a transparent ground, so a shown knob turns nearly its whole ring into those
// colours, while the background behind a hidden one has them only by chance.
namespace KnobRings
{
// The share, 0 to 1, of the pixels on the ring of the 64 x 64 knob whose top-left corner is at knobTopLeft in
// the photograph that have one of the ring's colours.
float ringColourShare(const juce::Image& photograph, juce::Point<int> knobTopLeft);
} // namespace KnobRings
