#include "EditorPicture.h"

#include <cstdlib>
#include <vector>

namespace
{
// Where the animation moves: the union of the areas its later frames are drawn in.
const juce::Rectangle<int> movingCentre{234, 61, 261, 341};
constexpr int pointSpacing = 6;
// Per colour channel: the editor draws the frame unscaled, so the screen holds its colours exactly; the
// margin allows for a display of fewer colours.
constexpr int colourTolerance = 8;

bool sameColour(juce::PixelARGB a, juce::PixelARGB b)
{
    return std::abs(a.getRed() - b.getRed()) <= colourTolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= colourTolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= colourTolerance;
}
} // namespace

namespace EditorPicture
{
juce::Image background()
{
    return juce::ImageFileFormat::loadFrom(juce::File(MOONSIFT_EDITOR_ANIMATION));
}

Found find(const juce::Image& photograph, const juce::Image& picture)
{
    Found best;
    if (!photograph.isValid() || !picture.isValid() || photograph.getWidth() < picture.getWidth() ||
        photograph.getHeight() < picture.getHeight())
        return best;

    struct Point
    {
        int x, y;
        juce::PixelARGB colour;
    };
    std::vector<Point> points;
    const juce::Image::BitmapData pictureData(picture, juce::Image::BitmapData::readOnly);
    for (int y = pointSpacing / 2; y < picture.getHeight(); y += pointSpacing)
        for (int x = pointSpacing / 2; x < picture.getWidth(); x += pointSpacing)
            if (!movingCentre.contains(x, y))
                points.push_back({x, y, pictureData.getPixelColour(x, y).getPixelARGB()});

    const juce::Image::BitmapData shown(photograph, juce::Image::BitmapData::readOnly);
    for (int top = 0; top + picture.getHeight() <= photograph.getHeight(); ++top)
    {
        for (int left = 0; left + picture.getWidth() <= photograph.getWidth(); ++left)
        {
            int matching = 0;
            for (const auto& point : points)
                if (sameColour(shown.getPixelColour(left + point.x, top + point.y).getPixelARGB(),
                               point.colour))
                    ++matching;
            const auto share = (float)matching / (float)points.size();
            if (share > best.shareShown)
                best = {share, {left, top}};
        }
    }
    return best;
}
} // namespace EditorPicture
