#include "BinaryData.h"
#include "editor/FilmStripKnob.h"
#include "editor/gif/GifAnimation.h"
#include "editor/gif/GifFrameReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// PNG colour types as the file header names them.
constexpr int truecolour = 2;
constexpr int greyWithAlpha = 4;
constexpr int truecolourWithAlpha = 6;

struct PngAsset
{
    const char* file;
    const char* data;
    int size;
    int width;
    int height;
    int colourType;
};

const PngAsset pngAssets[] = {
    {"MoonBG.png", BinaryData::MoonBG_png, BinaryData::MoonBG_pngSize, 720, 405, truecolour},
    {"MoonCog.png", BinaryData::MoonCog_png, BinaryData::MoonCog_pngSize, 70, 70, truecolourWithAlpha},
    {"MoonsiftHelp.png", BinaryData::MoonsiftHelp_png, BinaryData::MoonsiftHelp_pngSize, 495, 267,
     truecolourWithAlpha},
    {"MoonHelp.png", BinaryData::MoonHelp_png, BinaryData::MoonHelp_pngSize, 70, 70, truecolourWithAlpha},
    {"MoonLogo.png", BinaryData::MoonLogo_png, BinaryData::MoonLogo_pngSize, 489, 21, truecolourWithAlpha},
    {"arrow-left-30.png", BinaryData::arrowleft30_png, BinaryData::arrowleft30_pngSize, 20, 20,
     truecolourWithAlpha},
    {"arrow-right-30.png", BinaryData::arrowright30_png, BinaryData::arrowright30_pngSize, 20, 20,
     truecolourWithAlpha},
    {"bypass-red.png", BinaryData::bypassred_png, BinaryData::bypassred_pngSize, 60, 19, truecolourWithAlpha},
    {"bypass-white.png", BinaryData::bypasswhite_png, BinaryData::bypasswhite_pngSize, 60, 19,
     truecolourWithAlpha},
    {"help-20.png", BinaryData::help20_png, BinaryData::help20_pngSize, 20, 20, truecolourWithAlpha},
    {"PitchiftingText.png", BinaryData::PitchiftingText_png, BinaryData::PitchiftingText_pngSize, 488, 9,
     truecolourWithAlpha},
    {"white-grey-circle.png", BinaryData::whitegreycircle_png, BinaryData::whitegreycircle_pngSize, 64, 2048,
     truecolourWithAlpha},
    {"Crowfen2.png", BinaryData::Crowfen2_png, BinaryData::Crowfen2_pngSize, 100, 30, greyWithAlpha},
};

int bigEndian32(const juce::uint8* bytes)
{
    return static_cast<int>((static_cast<juce::uint32>(bytes[0]) << 24) |
                            (static_cast<juce::uint32>(bytes[1]) << 16) |
                            (static_cast<juce::uint32>(bytes[2]) << 8) | bytes[3]);
}

class EmbeddedPng : public ::testing::TestWithParam<PngAsset>
{
};

TEST_P(EmbeddedPng, HasTheSizeAndPixelFormatTheEditorExpects)
{
    const auto& asset = GetParam();
    ASSERT_GT(asset.size, 33);
    const auto* bytes = reinterpret_cast<const juce::uint8*>(asset.data);

    const juce::uint8 signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    ASSERT_EQ(std::memcmp(bytes, signature, 8), 0);
    ASSERT_EQ(bigEndian32(bytes + 8), 13);
    ASSERT_EQ(std::memcmp(bytes + 12, "IHDR", 4), 0);
    EXPECT_EQ(bigEndian32(bytes + 16), asset.width);
    EXPECT_EQ(bigEndian32(bytes + 20), asset.height);
    EXPECT_EQ(bytes[24], 8) << "bits per channel";
    EXPECT_EQ(bytes[25], asset.colourType) << "colour type";
    EXPECT_EQ(bytes[28], 0) << "interlace method";

    const auto image = juce::ImageCache::getFromMemory(asset.data, asset.size);
    EXPECT_EQ(image.getWidth(), asset.width);
    EXPECT_EQ(image.getHeight(), asset.height);
    EXPECT_EQ(image.hasAlphaChannel(), asset.colourType != truecolour);
}

INSTANTIATE_TEST_SUITE_P(Files, EmbeddedPng, ::testing::ValuesIn(pngAssets),
                         [](const auto& testCase)
                         {
                             return juce::String(testCase.param.file)
                                 .retainCharacters(
                                     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                                 .toStdString();
                         });

TEST(EmbeddedAssets, AreExactlyTheFilesTheEditorUses)
{
    const int expected = static_cast<int>(std::size(pngAssets)) + (MOONSIFT_ANIMATED_BACKGROUND ? 1 : 0);
    EXPECT_EQ(BinaryData::namedResourceListSize, expected);

    int size = 0;
    EXPECT_EQ(BinaryData::getNamedResource("ThreeJS6_gif", size) != nullptr,
              MOONSIFT_ANIMATED_BACKGROUND != 0);
}

TEST(EmbeddedAssets, TheCacheHandsOutOneDecodedBackground)
{
    const auto first = juce::ImageCache::getFromMemory(BinaryData::MoonBG_png, BinaryData::MoonBG_pngSize);
    const auto second = juce::ImageCache::getFromMemory(BinaryData::MoonBG_png, BinaryData::MoonBG_pngSize);
    EXPECT_TRUE(first.isValid());
    EXPECT_TRUE(first == second);
}

TEST(EmbeddedAssets, TheKnobStripDrawsItsFirstAndLastFramesOneToOne)
{
    const auto strip =
        juce::ImageCache::getFromMemory(BinaryData::whitegreycircle_png, BinaryData::whitegreycircle_pngSize);
    FilmStripKnob knob(strip, 32, false);
    knob.setRange(0.0, 1.0);
    knob.setBounds(0, 0, 64, 64);

    for (const auto& [value, firstRow] : {std::pair{0.0, 0}, std::pair{1.0, 1984}})
    {
        knob.setValue(value, juce::dontSendNotification);
        juce::Image canvas(juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g(canvas);
            knob.paint(g);
        }
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(canvas.getPixelAt(x, y).getARGB(), strip.getPixelAt(x, firstRow + y).getARGB())
                    << "value " << value << " at " << x << ", " << y;
    }
}

#if MOONSIFT_ANIMATED_BACKGROUND
// What a walk over the blocks of a GIF finds, counted without decoding any
// image.
struct GifStructure
{
    std::string signature;
    int width = 0, height = 0;
    int globalTableEntries = 0;
    int backgroundIndex = -1;
    int images = 0;
    bool firstImageIsFullScreen = false;
    int imagesInsideTheScreen = 0;
    int interlacedImages = 0;
    bool firstImageHasLocalTable = false;
    int laterImagesWith256EntryLocalTable = 0;
    int imagesAfterAGraphicControl = 0;
    int graphicControls = 0;
    int graphicControlsWithDelay4 = 0;
    // Neither transparency nor a disposal method: the image stands on its own.
    bool firstImageStandsAlone = false;
    // Left in place (disposal 1) with the transparent index 255: the image is laid over the one before.
    int laterImagesLaidOverTheOneBefore = 0;
    int loopForeverExtensions = 0;
    int otherApplicationExtensions = 0;
    int comments = 0;
    bool endsWithTrailer = false;
};

class GifWalker
{
public:
    GifWalker(const void* data, int size)
        : bytes(static_cast<const juce::uint8*>(data)), end(static_cast<size_t>(size))
    {
    }

    GifStructure walk()
    {
        GifStructure gif;
        gif.signature = std::string(reinterpret_cast<const char*>(take(6)), 6);
        const auto* screen = take(7);
        gif.width = screen[0] | screen[1] << 8;
        gif.height = screen[2] | screen[3] << 8;
        gif.globalTableEntries = (screen[4] & 0x80) != 0 ? 2 << (screen[4] & 7) : 0;
        gif.backgroundIndex = screen[5];
        take(static_cast<size_t>(gif.globalTableEntries) * 3);

        bool graphicControlPending = false;
        int pendingFlags = -1;
        int pendingTransparentIndex = -1;
        while (position < end)
        {
            const auto introducer = *take(1);
            if (introducer == 0x3b)
            {
                gif.endsWithTrailer = position == end;
                break;
            }
            if (introducer == 0x21)
            {
                const auto label = *take(1);
                const auto first = subBlock();
                if (label == 0xf9 && first.size() == 4)
                {
                    ++gif.graphicControls;
                    graphicControlPending = true;
                    if ((first[1] | first[2] << 8) == 4)
                        ++gif.graphicControlsWithDelay4;
                    pendingFlags = static_cast<juce::uint8>(first[0]);
                    pendingTransparentIndex = static_cast<juce::uint8>(first[3]);
                }
                else if (label == 0xff)
                {
                    const auto loop = subBlock();
                    const bool loopsForever = first == std::string("NETSCAPE2.0") && loop.size() == 3 &&
                                              loop[0] == 1 && loop[1] == 0 && loop[2] == 0;
                    ++(loopsForever ? gif.loopForeverExtensions : gif.otherApplicationExtensions);
                }
                else if (label == 0xfe)
                {
                    ++gif.comments;
                }
                skipSubBlocks(first);
                continue;
            }
            EXPECT_EQ(introducer, 0x2c) << "unknown block at " << position - 1;
            if (introducer != 0x2c)
                break;

            const auto* descriptor = take(9);
            const int left = descriptor[0] | descriptor[1] << 8, top = descriptor[2] | descriptor[3] << 8;
            const int width = descriptor[4] | descriptor[5] << 8, height = descriptor[6] | descriptor[7] << 8;
            const bool hasLocalTable = (descriptor[8] & 0x80) != 0;
            const int localEntries = hasLocalTable ? 2 << (descriptor[8] & 7) : 0;
            take(static_cast<size_t>(localEntries) * 3);
            take(1); // LZW minimum code size
            skipSubBlocks(subBlock());

            if (gif.images == 0)
                gif.firstImageHasLocalTable = hasLocalTable;
            else if (localEntries == 256)
                ++gif.laterImagesWith256EntryLocalTable;
            if (gif.images == 0)
                gif.firstImageIsFullScreen =
                    left == 0 && top == 0 && width == gif.width && height == gif.height;
            if (width > 0 && height > 0 && left + width <= gif.width && top + height <= gif.height)
                ++gif.imagesInsideTheScreen;
            if (gif.images == 0)
                gif.firstImageStandsAlone = graphicControlPending && pendingFlags == 0;
            else if (graphicControlPending && pendingFlags == ((1 << 2) | 1) &&
                     pendingTransparentIndex == 255)
                ++gif.laterImagesLaidOverTheOneBefore;
            if ((descriptor[8] & 0x40) != 0)
                ++gif.interlacedImages;
            if (graphicControlPending)
                ++gif.imagesAfterAGraphicControl;
            graphicControlPending = false;
            ++gif.images;
        }
        return gif;
    }

private:
    const juce::uint8* take(size_t count)
    {
        static const juce::uint8 zeros[768]{};
        if (position + count > end)
        {
            ADD_FAILURE() << "the file ends inside a block at " << position;
            position = end;
            return zeros;
        }
        const auto* start = bytes + position;
        position += count;
        return start;
    }

    std::string subBlock()
    {
        if (position >= end)
            return {};
        const auto length = *take(1);
        return std::string(reinterpret_cast<const char*>(take(length)), length);
    }

    void skipSubBlocks(const std::string& first)
    {
        for (auto block = first; !block.empty() && position < end;)
            block = subBlock();
    }

    const juce::uint8* bytes;
    size_t end;
    size_t position = 0;
};

TEST(EmbeddedAnimation, HasTheStructureTheEditorExpects)
{
    const auto gif = GifWalker(BinaryData::ThreeJS6_gif, BinaryData::ThreeJS6_gifSize).walk();

    EXPECT_EQ(gif.signature, "GIF89a");
    EXPECT_EQ(gif.width, 720);
    EXPECT_EQ(gif.height, 405);
    EXPECT_EQ(gif.globalTableEntries, 256);
    EXPECT_EQ(gif.backgroundIndex, 0);
    EXPECT_EQ(gif.images, 265);
    EXPECT_TRUE(gif.firstImageIsFullScreen);
    EXPECT_EQ(gif.imagesInsideTheScreen, 265);
    EXPECT_EQ(gif.interlacedImages, 0);
    EXPECT_FALSE(gif.firstImageHasLocalTable);
    EXPECT_EQ(gif.laterImagesWith256EntryLocalTable, 264);
    EXPECT_EQ(gif.graphicControls, 265);
    EXPECT_EQ(gif.imagesAfterAGraphicControl, 265);
    EXPECT_EQ(gif.graphicControlsWithDelay4, 265);
    EXPECT_TRUE(gif.firstImageStandsAlone);
    EXPECT_EQ(gif.laterImagesLaidOverTheOneBefore, 264);
    EXPECT_EQ(gif.loopForeverExtensions, 1);
    EXPECT_EQ(gif.otherApplicationExtensions, 0);
    EXPECT_EQ(gif.comments, 1);
    EXPECT_TRUE(gif.endsWithTrailer);
}

TEST(EmbeddedAnimation, FirstFrameDecodesAsJucesOwnDecoderSeesIt)
{
    juce::MemoryInputStream input(BinaryData::ThreeJS6_gif, static_cast<size_t>(BinaryData::ThreeJS6_gifSize),
                                  false);
    GifFrameReader reader;
    ASSERT_TRUE(reader.open(input));
    ASSERT_TRUE(reader.readNextFrame());
    const auto reference = juce::ImageFileFormat::loadFrom(BinaryData::ThreeJS6_gif,
                                                           static_cast<size_t>(BinaryData::ThreeJS6_gifSize));

    const auto& frame = reader.getImage();
    ASSERT_EQ(frame.getBounds(), reference.getBounds());
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
            ASSERT_EQ(frame.getPixelAt(x, y).getARGB(), reference.getPixelAt(x, y).getARGB())
                << x << ", " << y;
}

// The first frame covers the window; each later one holds only the part of it that moves (the knot and its
// reflection), well inside the window.
TEST(EmbeddedAnimation, LoadsAs265FramesTheFirstCoveringTheWholeWindow)
{
    GifAnimation animation;
    animation.load();

    ASSERT_EQ(animation.getNumFrames(), 265);
    EXPECT_EQ(animation.getFrameBounds(0), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
    for (int frame = 1; frame < 265; ++frame)
    {
        const auto bounds = animation.getFrameBounds(frame);
        EXPECT_TRUE(juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f).contains(bounds)) << frame;
        EXPECT_LT(bounds.getWidth() * bounds.getHeight(), 0.5f) << frame;
    }
    EXPECT_EQ(animation.getCurrentFrame(), 0);
    EXPECT_EQ(animation.getLastDrawnFrame(), -1);
    EXPECT_EQ(animation.getLoopStartFrame(), 0);

    // The background colour is entry 0 of the global colour table, right after
    // the 13-byte header.
    const auto* globalTable = reinterpret_cast<const juce::uint8*>(BinaryData::ThreeJS6_gif) + 13;
    EXPECT_EQ(animation.getBackgroundColour(), juce::Colour(globalTable[0], globalTable[1], globalTable[2]));
}
#else
TEST(EmbeddedAnimation, IsNotLoadedInABuildWithoutIt)
{
    GifAnimation animation;
    animation.load();
    EXPECT_EQ(animation.getNumFrames(), 0);
}
#endif
} // namespace
