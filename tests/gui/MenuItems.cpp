#include "MenuItems.h"

#include <limits>

namespace
{
juce::Image drawnItem(juce::Rectangle<int> row, const juce::String& text, bool ticked,
                      juce::Colour textColour)
{
    juce::LookAndFeel_V4 look;
    juce::Image item(juce::Image::ARGB, row.getRight(), row.getBottom(), true);
    juce::Graphics g(item);
    g.setOrigin(row.getPosition());
    look.drawPopupMenuItem(g, row.withZeroOrigin(), false, true, false, ticked, false, text, {}, nullptr,
                           &textColour);
    return item;
}
} // namespace

namespace MenuItems
{
Found find(const juce::Image& photograph, juce::Point<int> windowOnScreen, juce::Rectangle<int> row,
           const juce::String& text, bool ticked, juce::Colour textColour, int maxShift)
{
    Found best{{0.0f, 1.0f}, {}};
    auto bestScore = -std::numeric_limits<float>::infinity();
    for (auto dy = -maxShift; dy <= maxShift; ++dy)
    {
        for (auto dx = -maxShift; dx <= maxShift; ++dx)
        {
            const auto shifted = row + juce::Point<int>(dx, dy);
            const auto item = drawnItem(shifted, text, ticked, textColour);
            const auto match =
                DrawnText::compareDrawing(photograph, windowOnScreen, shifted, textColour,
                                          [&](juce::Graphics& g) { g.drawImageAt(item, 0, 0); });
            if (const auto score = match.coveredShown - match.strayShown; score > bestScore)
            {
                best = {match, {dx, dy}};
                bestScore = score;
            }
        }
    }
    return best;
}

float backgroundShare(const juce::Image& photograph, juce::Point<int> windowOnScreen,
                      juce::Rectangle<int> row, const juce::String& text, bool ticked, juce::Colour colour)
{
    const auto item = drawnItem(row, text, ticked, juce::Colours::white);
    const auto background = row.reduced(1);
    auto pixels = 0;
    auto shown = 0;
    for (auto y = background.getY(); y < background.getBottom(); ++y)
    {
        for (auto x = background.getX(); x < background.getRight(); ++x)
        {
            if (item.getPixelAt(x, y).getAlpha() != 0)
                continue;
            ++pixels;
            shown += photograph.getPixelAt(windowOnScreen.x + x, windowOnScreen.y + y).getARGB() ==
                             colour.getARGB()
                         ? 1
                         : 0;
        }
    }
    return pixels > 0 ? (float)shown / (float)pixels : 0.0f;
}
} // namespace MenuItems
