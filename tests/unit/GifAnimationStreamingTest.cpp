// The embedded animation is decoded while it plays: every paint must still show exactly the frame that
// decoding the whole file up front would show on that tick, through the wrap and after missed paints.

#include "BinaryData.h"
#include "GifAnimation.h"
#include "GifFrameReader.h"
#include "support/ImageComparison.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
#if MOONSIFT_ANIMATED_BACKGROUND
// The frames wanted, decoded one after the other from the start of the file as a player holding them all
// would have them.
std::map<int, juce::Image> decodeUpFront(const std::vector<int>& wanted)
{
    juce::MemoryInputStream input(BinaryData::ThreeJS6_gif, static_cast<size_t>(BinaryData::ThreeJS6_gifSize),
                                  false);
    GifFrameReader reader;
    std::map<int, juce::Image> images;
    if (!reader.open(input))
        return images;
    for (int index = 0; reader.readNextFrame(); ++index)
        for (const auto frame : wanted)
            if (frame == index)
                images[index] = reader.getImage().createCopy();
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
#endif
} // namespace
