// The embedded animation is decoded while it plays: every paint must still show exactly the frame that
// decoding the whole file up front would show on that tick, through the wrap and after missed paints.

#include "BinaryData.h"
#include "editor/gif/GifAnimation.h"
#include "editor/gif/GifFrameReader.h"
#include "support/ImageComparison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

namespace
{
#if MOONSIFT_ANIMATED_BACKGROUND
// The frames of the embedded file one after the other, over and over, as a player holding them all would show
// them tick after tick: each image drawn at its place over the picture the ones before it left, which the
// first image of each cycle covers whole.
class FramesInOrder
{
public:
    FramesInOrder() { restart(); }

    const juce::Image& next()
    {
        if (!reader.readNextFrame())
        {
            restart();
            reader.readNextFrame();
        }
        juce::Graphics g(shown);
        const auto bounds = reader.getImageBounds().toNearestInt();
        g.drawImageAt(reader.getImage(), bounds.getX(), bounds.getY());
        return shown;
    }

private:
    void restart()
    {
        input = std::make_unique<juce::MemoryInputStream>(
            BinaryData::ThreeJS6_gif, static_cast<size_t>(BinaryData::ThreeJS6_gifSize), false);
        reader.open(*input);
    }

    std::unique_ptr<juce::MemoryInputStream> input;
    GifFrameReader reader;
    juce::Image shown{juce::Image::RGB, 720, 405, true};
};

// The frames wanted, as a player holding them all would show them.
std::map<int, juce::Image> decodeUpFront(const std::vector<int>& wanted)
{
    FramesInOrder frames;
    std::map<int, juce::Image> images;
    for (int index = 0; index < 265; ++index)
    {
        const auto& frame = frames.next();
        for (const auto want : wanted)
            if (want == index)
                images[index] = frame.createCopy();
    }
    return images;
}

TEST(EmbeddedAnimation, EachPaintShowsTheFrameOfItsTick)
{
    const auto expected = decodeUpFront({0, 1, 2, 5, 264});
    ASSERT_EQ(expected.size(), 5u);

    GifAnimation animation;
    animation.load();
    ASSERT_EQ(animation.getNumFrames(), 265);
    juce::Image window(juce::Image::RGB, 720, 405, true);
    const auto paint = [&]
    {
        juce::Graphics g(window);
        animation.draw(g, window.getBounds().toFloat());
    };
    const auto ticks = [&](int count)
    {
        for (int tick = 0; tick < count; ++tick)
            animation.advanceFrame();
    };

    paint();
    EXPECT_TRUE(samePixels(window, expected.at(0))) << "frame 0";
    ticks(1);
    paint();
    EXPECT_TRUE(samePixels(window, expected.at(1))) << "frame 1";
    ticks(1);
    paint();
    EXPECT_TRUE(samePixels(window, expected.at(2))) << "frame 2";
    ticks(3); // three ticks, one paint
    paint();
    EXPECT_TRUE(samePixels(window, expected.at(5))) << "frame 5";
    ticks(259);
    paint();
    EXPECT_TRUE(samePixels(window, expected.at(264))) << "frame 264";
    ticks(1); // the wrap
    paint();
    EXPECT_EQ(animation.getCurrentFrame(), 0);
    EXPECT_TRUE(samePixels(window, expected.at(0))) << "frame 0 again";
}

// Whether two RGB images hold the same pixels; quicker than comparing colour by colour, for many frames.
bool sameRgbPixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != juce::Image::RGB ||
        b.getFormat() != juce::Image::RGB)
        return samePixels(a, b);
    const juce::Image::BitmapData first(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second(b, juce::Image::BitmapData::readOnly);
    if (first.pixelStride != second.pixelStride)
        return samePixels(a, b);
    const auto rowBytes = static_cast<size_t>(first.width * first.pixelStride);
    for (int y = 0; y < first.height; ++y)
        if (std::memcmp(first.getLinePointer(y), second.getLinePointer(y), rowBytes) != 0)
            return false;
    return true;
}

// The window as the editor leaves it when each tick repaints only the area the animation names: the same
// picture as repainting all of it, tick after tick, through two cycles, also after paints that left the
// frame out or covered it.
TEST(EmbeddedAnimation, RepaintingOnlyTheAreaEachTickNamesKeepsTheWholeWindowOnItsFrame)
{
    GifAnimation animation;
    animation.load();
    const juce::Rectangle<int> wholeWindow(0, 0, 720, 405);
    juce::Image window(juce::Image::RGB, 720, 405, true);
    // The editor fills its window black, then draws the background, at every paint.
    const auto paint = [&](const juce::RectangleList<int>& area)
    {
        juce::Graphics g(window);
        if (!g.reduceClipRegion(area))
            return;
        g.fillAll(juce::Colours::black);
        animation.draw(g, wholeWindow.toFloat());
    };

    FramesInOrder expected;
    paint(wholeWindow);
    ASSERT_TRUE(samePixels(window, expected.next())) << "frame 0";

    const juce::Rectangle<int> knob(45, 120, 64, 64);
    for (int tick = 1; tick <= 2 * 265 + 2; ++tick)
    {
        animation.advanceFrame();
        const auto area = animation.takeAreaToRepaint(wholeWindow);
        // A tick after an ordinary paint repaints the turning knot only, in the first cycle too; the first
        // tick also repaints what the first paint laid, and the wrap lays the first frame, which covers the
        // window, whole.
        const bool afterExtraPaint = tick % 100 == 8 || tick % 100 == 52;
        const bool wraps = tick % 265 == 0;
        if (tick > 1 && !afterExtraPaint && !wraps)
        {
            int pixels = 0;
            for (const auto& part : area)
                pixels += part.getWidth() * part.getHeight();
            EXPECT_LT(pixels, wholeWindow.getWidth() * wholeWindow.getHeight() / 2)
                << "tick " << tick << " repaints " << area.getBounds().toString();
        }
        paint(area);
        ASSERT_TRUE(sameRgbPixels(window, expected.next())) << "tick " << tick << ", frame " << tick % 265;

        // A knob redrawn between ticks: the window's paint draws no frame there, only black.
        if (tick % 100 == 7)
            paint(knob);
        // The bypass cover drawn over part of the window.
        if (tick % 100 == 51)
        {
            juce::Graphics g(window);
            g.reduceClipRegion(knob);
            g.fillAll(juce::Colours::red);
            animation.noteAreaPaintedOver(knob);
        }
    }
}
// Windows open at the same time share what the first keeps of the frames it reached: the second, opened while
// the first has played half a cycle, shows every frame as the first does, through a cycle and the wrap.
TEST(EmbeddedAnimation, AWindowOpenedBesideAnotherShowsTheSameFrames)
{
    const juce::Rectangle<int> wholeWindow(0, 0, 720, 405);
    const auto play = [&](GifAnimation& animation, juce::Image& window)
    {
        animation.advanceFrame();
        juce::Graphics g(window);
        animation.draw(g, wholeWindow.toFloat());
    };
    GifAnimation first;
    first.load();
    juce::Image firstWindow(juce::Image::RGB, 720, 405, true);
    for (int tick = 0; tick < 130; ++tick)
        play(first, firstWindow);

    GifAnimation second;
    second.load();
    juce::Image secondWindow(juce::Image::RGB, 720, 405, true);
    {
        juce::Graphics g(secondWindow);
        second.draw(g, wholeWindow.toFloat());
    }
    FramesInOrder expected;
    ASSERT_TRUE(sameRgbPixels(secondWindow, expected.next())) << "frame 0";
    for (int tick = 1; tick <= 266; ++tick)
    {
        play(second, secondWindow);
        play(first, firstWindow);
        ASSERT_TRUE(sameRgbPixels(secondWindow, expected.next())) << "tick " << tick;
    }
}

// What a window kept outlives it while someone holds it, as the processor does for its next editor: a window
// opened after the first has closed shows every frame from the same store, through a cycle and the wrap. Let
// go, the store is freed with the last window, and the next one starts a store of its own.
TEST(EmbeddedAnimation, AWindowOpenedAfterAnotherClosedShowsTheFramesItKeptWhileTheyAreHeld)
{
    const juce::Rectangle<int> wholeWindow(0, 0, 720, 405);
    std::shared_ptr<const void> held;
    std::weak_ptr<const void> firstStore;
    {
        GifAnimation first;
        first.load();
        juce::Image window(juce::Image::RGB, 720, 405, true);
        for (int tick = 0; tick < 265; ++tick)
        {
            first.advanceFrame();
            juce::Graphics g(window);
            first.draw(g, wholeWindow.toFloat());
        }
        held = first.shareWhatIsKept();
        firstStore = held;
    }
    ASSERT_NE(held, nullptr);

    GifAnimation second;
    second.load();
    EXPECT_EQ(second.shareWhatIsKept(), held);
    juce::Image window(juce::Image::RGB, 720, 405, true);
    {
        juce::Graphics g(window);
        second.draw(g, wholeWindow.toFloat());
    }
    FramesInOrder expected;
    ASSERT_TRUE(sameRgbPixels(window, expected.next())) << "frame 0";
    for (int tick = 1; tick <= 266; ++tick)
    {
        second.advanceFrame();
        juce::Graphics g(window);
        second.draw(g, wholeWindow.toFloat());
        ASSERT_TRUE(sameRgbPixels(window, expected.next())) << "tick " << tick;
    }

    held.reset();
    EXPECT_FALSE(firstStore.expired()) << "the open window still shows from it";
    second.load();
    EXPECT_TRUE(firstStore.expired());
}
#endif
} // namespace
