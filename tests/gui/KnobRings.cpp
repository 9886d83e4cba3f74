#include "KnobRings.h"

#include <cmath>

namespace
{
bool isRingColour(juce::Colour colour)
{
    const auto near = [](juce::Colour a, juce::Colour b)
    {
        const auto tolerance = 12;
        return std::abs(a.getRed() - b.getRed()) <= tolerance &&
               std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
               std::abs(a.getBlue() - b.getBlue()) <= tolerance;
    };
    return near(colour, juce::Colour(0xffecf0f4)) || near(colour, juce::Colour(0xffcccccc));
}
} // namespace

namespace KnobRings
{
float ringColourShare(const juce::Image& photograph, juce::Point<int> knobTopLeft)
{
    // The ring runs from radius 23.5 to 31 around the frame's centre, open over 80 degrees at the bottom; the
    // samples keep clear of both edges, where the anti-aliasing mixes in the background.
    auto onRing = 0;
    auto ringColoured = 0;
    for (auto y = 0; y < 64; ++y)
    {
        for (auto x = 0; x < 64; ++x)
        {
            const auto dx = (double)x + 0.5 - 32.0;
            const auto dy = (double)y + 0.5 - 32.0;
            const auto radius = std::hypot(dx, dy);
            const auto degreesFromBottom =
                std::abs(std::atan2(dx, dy)) * 180.0 / juce::MathConstants<double>::pi;
            if (radius < 25.5 || radius > 29.5 || degreesFromBottom < 50.0)
                continue;
            ++onRing;
            if (isRingColour(photograph.getPixelAt(knobTopLeft.x + x, knobTopLeft.y + y)))
                ++ringColoured;
        }
    }
    return onRing == 0 ? 0.0f : (float)ringColoured / (float)onRing;
}
} // namespace KnobRings
