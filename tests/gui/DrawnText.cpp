#include "DrawnText.h"

namespace DrawnText
{
Match compare(const juce::Image& photograph, juce::Point<int> windowOnScreen, const juce::String& text,
              juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour)
{
    return compareDrawing(photograph, windowOnScreen, area.getSmallestIntegerContainer(), colour,
                          [&](juce::Graphics& g)
                          {
                              g.setColour(colour);
                              g.setFont(font);
                              g.drawText(text, area, juce::Justification::centred, true);
                          });
}

Match compareDrawing(const juce::Image& photograph, juce::Point<int> windowOnScreen,
                     juce::Rectangle<int> bounds, juce::Colour colour,
                     const std::function<void(juce::Graphics&)>& draw)
{
    // Drawn alone on a clear image at the same place in window pixels, so that the glyphs fall on the same
    // pixel grid as in the window.
    juce::Image glyphs(juce::Image::ARGB, bounds.getRight(), bounds.getBottom(), true);
    {
        juce::Graphics g(glyphs);
        draw(g);
    }

    auto covered = 0;
    auto coveredShown = 0;
    auto strayShown = 0;
    for (auto y = bounds.getY(); y < bounds.getBottom(); ++y)
    {
        for (auto x = bounds.getX(); x < bounds.getRight(); ++x)
        {
            const auto coverage = glyphs.getPixelAt(x, y).getAlpha();
            const auto hasColour =
                photograph.getPixelAt(windowOnScreen.x + x, windowOnScreen.y + y).getARGB() ==
                colour.getARGB();
            if (coverage == 255)
            {
                ++covered;
                coveredShown += hasColour ? 1 : 0;
            }
            else if (coverage == 0)
            {
                strayShown += hasColour ? 1 : 0;
            }
        }
    }
    if (covered == 0)
        return {0.0f, 1.0f};
    return {(float)coveredShown / (float)covered, (float)strayShown / (float)covered};
}
} // namespace DrawnText
