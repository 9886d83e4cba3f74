#include "FilmStripKnob.h"

FilmStripKnob::FilmStripKnob(juce::Image image, int numFramesInStrip, bool stripIsHorizontal)
    : numFrames(numFramesInStrip), isHorizontal(stripIsHorizontal), filmStrip(std::move(image)),
      frameWidth(0), frameHeight(0)
{
    // Without a text box the slider never creates its text editor child.
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);

    if (filmStrip.isValid())
    {
        frameWidth = isHorizontal ? filmStrip.getWidth() / numFrames : filmStrip.getWidth();
        frameHeight = isHorizontal ? filmStrip.getHeight() : filmStrip.getHeight() / numFrames;
    }
}

FilmStripKnob::~FilmStripKnob() = default;

void FilmStripKnob::paint(juce::Graphics& g)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return;

    // Single precision and truncation: the last frame shows only at the very top of the range.
    const auto proportion = valueToProportionOfLength(getValue());
    const auto index = static_cast<int>(static_cast<float>(numFrames - 1) * static_cast<float>(proportion));

    const auto sourceX = isHorizontal ? index * frameWidth : 0;
    const auto sourceY = isHorizontal ? 0 : index * frameHeight;
    g.drawImage(filmStrip, 0, 0, getWidth(), getHeight(), sourceX, sourceY, frameWidth, frameHeight, false);
}
