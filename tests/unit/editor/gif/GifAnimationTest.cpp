#include "editor/gif/GifAnimation.h"
#include "BinaryData.h"
#include "support/GifBuilder.h"

#include <gtest/gtest.h>

namespace
{
using gif_fixture::GifBuilder;
using gif_fixture::solidImage;

const juce::Colour red{0xffff0000}, green{0xff00ff00}, blue{0xff0000ff}, white{0xffffffff};
const juce::Colour yellow{0xffffff00}, magenta{0xffff00ff};

// Four frames on a 4 x 4 screen, each a different colour and placed so that every draw rule leaves
// its own trace: frame 0 covers the left half, 1 the left three columns, 2 the right three, 3 all.
GifBuilder fourFrames()
{
    GifBuilder gif;
    gif.header(4, 4, {red, green, blue, white, yellow, magenta}, 4)
        .image(solidImage(0, 0, 2, 4, 0))
        .image(solidImage(0, 0, 3, 4, 1))
        .image(solidImage(1, 0, 3, 4, 2))
        .image(solidImage(0, 0, 4, 4, 3))
        .trailer();
    return gif;
}

class GifAnimationDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto gif = fourFrames();
        animation.loadFromMemory(gif.data().data(), gif.size());
        ASSERT_EQ(animation.getNumFrames(), 4);
    }

    // Paints over a magenta canvas and returns the colour of each of the four columns.
    std::vector<juce::Colour> paint()
    {
        juce::Image canvas(juce::Image::ARGB, 4, 4, true);
        {
            juce::Graphics g(canvas);
            g.fillAll(magenta);
            animation.draw(g, canvas.getBounds().toFloat());
        }
        std::vector<juce::Colour> columns;
        for (int x = 0; x < 4; ++x)
        {
            columns.push_back(canvas.getPixelAt(x, 0));
            for (int y = 1; y < 4; ++y)
                EXPECT_EQ(canvas.getPixelAt(x, y), columns.back()) << "column " << x << " is not one colour";
        }
        return columns;
    }

    void advance(int ticks)
    {
        for (int tick = 0; tick < ticks; ++tick)
            animation.advanceFrame();
    }

    GifAnimation animation;
};

TEST_F(GifAnimationDrawing, LoadPlacesFramesAsFractionsOfTheLargestAndStartsBeforeFrameZero)
{
    EXPECT_EQ(animation.getFrameBounds(0), juce::Rectangle<float>(0.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(animation.getFrameBounds(2), juce::Rectangle<float>(0.25f, 0.0f, 0.75f, 1.0f));
    EXPECT_EQ(animation.getFrameBounds(3), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(animation.getCurrentFrame(), 0);
    EXPECT_EQ(animation.getLastDrawnFrame(), -1);
    EXPECT_EQ(animation.getLoopStartFrame(), 0);
    EXPECT_EQ(animation.getBackgroundColour(), yellow);
}

TEST_F(GifAnimationDrawing, FirstPaintDrawsFrameZeroOnly)
{
    EXPECT_EQ(paint(), (std::vector<juce::Colour>{red, red, magenta, magenta}));
    EXPECT_EQ(animation.getLastDrawnFrame(), 0);
}

TEST_F(GifAnimationDrawing, PaintWithoutATickDrawsNoFrame)
{
    paint();
    EXPECT_EQ(paint(), (std::vector<juce::Colour>(4, magenta)));
}

TEST_F(GifAnimationDrawing, TwoTicksDrawTwoFramesInOrderTheNewerOnTop)
{
    paint();
    advance(2);
    EXPECT_EQ(paint(), (std::vector<juce::Colour>{green, blue, blue, blue}));
    EXPECT_EQ(animation.getLastDrawnFrame(), 2);
}

TEST_F(GifAnimationDrawing, WrapFillsWithTheBackgroundColourAndDrawsFrameZero)
{
    advance(3);
    paint();
    advance(1);
    EXPECT_EQ(animation.getCurrentFrame(), 0);
    EXPECT_EQ(paint(), (std::vector<juce::Colour>{red, red, yellow, yellow}));
}

TEST_F(GifAnimationDrawing, CounterRunsThroughEveryFrameAndStartsOver)
{
    std::vector<int> counted;
    for (int tick = 0; tick < 6; ++tick)
    {
        animation.advanceFrame();
        counted.push_back(animation.getCurrentFrame());
    }
    EXPECT_EQ(counted, (std::vector<int>{1, 2, 3, 0, 1, 2}));
}

TEST_F(GifAnimationDrawing, FramesScaleToTheArea)
{
    juce::Image canvas(juce::Image::ARGB, 40, 20, true);
    juce::Graphics g(canvas);
    g.fillAll(magenta);
    animation.draw(g, canvas.getBounds().toFloat());

    // Frame 0 covers the left half of whatever area it is given.
    EXPECT_EQ(canvas.getPixelAt(5, 10), red);
    EXPECT_EQ(canvas.getPixelAt(18, 10), red);
    EXPECT_EQ(canvas.getPixelAt(22, 10), magenta);
    EXPECT_EQ(canvas.getPixelAt(35, 10), magenta);
}

TEST(GifAnimation, WithoutFramesDrawsTheStillBackgroundAndKeepsItsCounters)
{
    GifAnimation animation;
    const char notAGif[] = "PNG";
    animation.loadFromMemory(notAGif, sizeof(notAGif));
    animation.advanceFrame();

    juce::Image canvas(juce::Image::RGB, 720, 405, true);
    {
        juce::Graphics g(canvas);
        animation.draw(g, canvas.getBounds().toFloat());
    }

    EXPECT_EQ(animation.getNumFrames(), 0);
    EXPECT_EQ(animation.getCurrentFrame(), 0);
    EXPECT_EQ(animation.getLastDrawnFrame(), 0);
    const auto still = juce::ImageFileFormat::loadFrom(BinaryData::MoonBG_png, BinaryData::MoonBG_pngSize);
    ASSERT_EQ(still.getBounds(), canvas.getBounds());
    for (int y = 0; y < 405; y += 7)
        for (int x = 0; x < 720; x += 7)
            ASSERT_EQ(canvas.getPixelAt(x, y), still.getPixelAt(x, y)) << "at " << x << ", " << y;
}

// A whole-screen image whose codes name a table entry right after a clear, which the decoder refuses.
void appendBrokenImage(GifBuilder& gif, int width, int height)
{
    auto picture = gif_fixture::imageOf(0, 0, width, height);
    picture.minimumCodeSize = 2;
    gif.imageWithData(picture, gif_fixture::subBlocks(gif_fixture::packCodes({{4, 3}, {6, 3}})));
}

// Images are checked as the counter first reaches them, yet a bad one ends the animation before it as if all
// had been checked on loading: the counter wraps there, and the frames after it never play.
TEST(GifAnimation, ABadImageEndsTheAnimationBeforeItWhenTheCounterGetsThere)
{
    GifBuilder gif;
    gif.header(4, 4, {red, green, blue, white});
    for (std::uint8_t colour = 0; colour < 3; ++colour)
        gif.image(solidImage(0, 0, 4, 4, colour));
    appendBrokenImage(gif, 4, 4);
    gif.image(solidImage(0, 0, 4, 4, 3)).trailer();

    GifAnimation animation;
    animation.loadFromMemory(gif.data().data(), gif.size());
    std::vector<int> counter;
    for (int tick = 0; tick < 4; ++tick)
    {
        animation.advanceFrame();
        counter.push_back(animation.getCurrentFrame());
    }

    EXPECT_EQ(counter, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(animation.getNumFrames(), 3);
    EXPECT_EQ(animation.getFrameBounds(3), juce::Rectangle<float>());
}

TEST(GifAnimation, ABadFirstImageLeavesTheStillBackground)
{
    GifBuilder gif;
    gif.header(4, 4, {red, green});
    appendBrokenImage(gif, 4, 4);
    gif.image(solidImage(0, 0, 4, 4, 1)).trailer();

    GifAnimation animation;
    animation.loadFromMemory(gif.data().data(), gif.size());
    animation.advanceFrame();

    EXPECT_EQ(animation.getNumFrames(), 0);
    EXPECT_EQ(animation.getCurrentFrame(), 0);
}

// The frames are placed as fractions of the largest good image: a larger bad one after them plays no part.
TEST(GifAnimation, ABadImageOfAnotherSizeDoesNotMoveTheFramesBeforeIt)
{
    GifBuilder gif;
    gif.header(4, 4, {red, green}).image(solidImage(0, 0, 2, 4, 1));
    appendBrokenImage(gif, 4, 4);
    gif.trailer();

    GifAnimation animation;
    animation.loadFromMemory(gif.data().data(), gif.size());

    EXPECT_EQ(animation.getFrameBounds(0), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(animation.getNumFrames(), 1);
}

TEST(GifAnimation, ReloadingWithFewerFramesKeepsTheCounterInRange)
{
    GifAnimation animation;
    const auto four = fourFrames();
    animation.loadFromMemory(four.data().data(), four.size());
    for (int tick = 0; tick < 3; ++tick)
        animation.advanceFrame();

    GifBuilder one;
    one.header(1, 1, {red, green}).image(solidImage(0, 0, 1, 1, 1)).trailer();
    animation.loadFromMemory(one.data().data(), one.size());

    EXPECT_EQ(animation.getNumFrames(), 1);
    EXPECT_EQ(animation.getCurrentFrame(), 0);
}
} // namespace
