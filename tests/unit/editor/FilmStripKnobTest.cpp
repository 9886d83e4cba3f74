#include "editor/FilmStripKnob.h"

#include <gtest/gtest.h>

namespace
{
constexpr int frameSize = 4;
constexpr int numFrames = 32;

// Every frame of the test strip is one colour of its own, so the colour drawn names the frame.
juce::Colour frameColour(int frame)
{
    return juce::Colour(static_cast<juce::uint8>(frame * 8), static_cast<juce::uint8>(255 - frame * 8),
                        static_cast<juce::uint8>(100 + frame));
}

juce::Image makeStrip(bool horizontal)
{
    juce::Image strip(juce::Image::ARGB, horizontal ? frameSize * numFrames : frameSize,
                      horizontal ? frameSize : frameSize * numFrames, true);
    juce::Graphics g(strip);
    for (int frame = 0; frame < numFrames; ++frame)
    {
        g.setColour(frameColour(frame));
        const auto offset = frame * frameSize;
        g.fillRect(horizontal ? offset : 0, horizontal ? 0 : offset, frameSize, frameSize);
    }
    return strip;
}

juce::Image paintKnob(FilmStripKnob& knob, int width, int height)
{
    knob.setBounds(0, 0, width, height);
    juce::Image canvas(juce::Image::ARGB, width, height, true);
    juce::Graphics g(canvas);
    knob.paint(g);
    return canvas;
}

// Which frame's colour covers the painted knob, or -1 if the knob is not one frame's colour. A
// stretched frame is smoothed against its surroundings at the edges, so only its inside is compared.
int frameShown(const juce::Image& canvas, int edge = 0)
{
    const auto colour = canvas.getPixelAt(edge, edge);
    for (int y = edge; y < canvas.getHeight() - edge; ++y)
        for (int x = edge; x < canvas.getWidth() - edge; ++x)
            if (canvas.getPixelAt(x, y) != colour)
                return -1;
    for (int frame = 0; frame < numFrames; ++frame)
        if (frameColour(frame) == colour)
            return frame;
    return -1;
}

struct FrameCase
{
    double minimum;
    double maximum;
    double interval;
    double value;
    int expectedFrame;
};

class FilmStripKnobFrame : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(FilmStripKnobFrame, DrawsTheFrameForItsValue)
{
    const auto& knobCase = GetParam();
    for (const bool horizontal : {false, true})
    {
        FilmStripKnob knob(makeStrip(horizontal), numFrames, horizontal);
        knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setRange(knobCase.minimum, knobCase.maximum, knobCase.interval);
        knob.setValue(knobCase.value, juce::dontSendNotification);

        EXPECT_EQ(frameShown(paintKnob(knob, frameSize, frameSize)), knobCase.expectedFrame)
            << (horizontal ? "horizontal" : "vertical") << " strip, value " << knobCase.value;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, FilmStripKnobFrame,
                         ::testing::Values(FrameCase{0.0, 1.0, 0.0, 0.0, 0},        // range start
                                           FrameCase{0.0, 1.0, 0.0, 1.0, 31},       // range end
                                           FrameCase{0.0, 1.0, 0.0, 0.5, 15},       // 15.5 truncated
                                           FrameCase{0.0, 1.0, 0.0, 0.999999, 30},  // a hair below the end
                                           FrameCase{0.4, 2.0, 0.01, 0.6, 3},       // 31 * 0.125
                                           FrameCase{-12.0, 12.0, 1.0, -12.0, 0},   // pitch range start
                                           FrameCase{-12.0, 12.0, 1.0, 0.0, 15},    // pitch range middle
                                           FrameCase{-12.0, 12.0, 1.0, 12.0, 31},   // pitch range end
                                           FrameCase{-12.0, 12.0, 1.0, 11.0, 29})); // 31 * 23 / 24 = 29.7

TEST(FilmStripKnob, StretchesTheFrameToItsBounds)
{
    FilmStripKnob knob(makeStrip(false), numFrames, false);
    knob.setRange(-12.0, 12.0, 1.0);
    knob.setValue(0.0, juce::dontSendNotification);

    EXPECT_EQ(frameShown(paintKnob(knob, 3 * frameSize, 2 * frameSize), 1), 15);
    EXPECT_EQ(frameShown(paintKnob(knob, 2 * frameSize, 5 * frameSize), 1), 15);
}

TEST(FilmStripKnob, DrawsNothingWithoutAStrip)
{
    FilmStripKnob knob(juce::Image(), numFrames, false);
    knob.setValue(0.5, juce::dontSendNotification);

    const auto canvas = paintKnob(knob, frameSize, frameSize);

    for (int y = 0; y < frameSize; ++y)
        for (int x = 0; x < frameSize; ++x)
            EXPECT_EQ(canvas.getPixelAt(x, y).getARGB(), 0u);
}

TEST(FilmStripKnob, ShowsNoValueTextAndHasNoTextEntryBox)
{
    FilmStripKnob knob(makeStrip(false), numFrames, false);
    knob.setBounds(0, 0, 64, 64);

    EXPECT_EQ(knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ(knob.getTextBoxWidth(), 0);
    EXPECT_EQ(knob.getTextBoxHeight(), 0);
    EXPECT_EQ(knob.getNumChildComponents(), 0);
}
} // namespace
