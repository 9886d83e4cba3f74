#include "editor/gif/GifFrameReader.h"
#include "support/GifBuilder.h"
#include "support/ImageComparison.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using gif_fixture::Bytes;
using gif_fixture::Code;
using gif_fixture::GifBuilder;
using gif_fixture::imageOf;
using gif_fixture::solidImage;

struct DecodedFrame
{
    juce::Image image;
    juce::Rectangle<float> bounds;
};

struct Decoded
{
    bool opened = false;
    std::vector<DecodedFrame> frames;
};

// How many images a reader that only checks them, as the animation does when it opens, finds in the bytes.
size_t countCheckedImages(const Bytes& bytes)
{
    juce::MemoryInputStream input(bytes.data(), bytes.size(), false);
    GifFrameReader reader;
    size_t count = 0;
    if (reader.open(input))
        for (size_t calls = 0; !reader.hasFinished() && calls <= bytes.size(); ++calls)
            if (reader.skipNextFrame())
                ++count;
    return count;
}

// Decodes every image; checking them must find the same number.
Decoded decode(const Bytes& bytes)
{
    juce::MemoryInputStream input(bytes.data(), bytes.size(), false);
    GifFrameReader reader;
    Decoded result;
    result.opened = reader.open(input);
    if (!result.opened)
        return result;

    // Every call consumes at least one byte, so a decode that needs more calls than that is stuck.
    for (size_t calls = 0; !reader.hasFinished(); ++calls)
    {
        if (calls > bytes.size())
        {
            ADD_FAILURE() << "the reader does not come to an end";
            break;
        }
        if (reader.readNextFrame())
            result.frames.push_back({reader.getImage(), reader.getImageBounds()});
    }
    EXPECT_EQ(countCheckedImages(bytes), result.frames.size()) << "checking finds what decoding finds";
    return result;
}

const juce::Colour red{0xffff0000}, green{0xff00ff00}, blue{0xff0000ff}, white{0xffffffff};
const juce::Colour black{0xff000000}, yellow{0xffffff00}, transparentBlack{0x00000000};
const std::vector<juce::Colour> fourColours{red, green, blue, white};

void expectPixels(const juce::Image& image, const std::vector<juce::Colour>& expectedRowMajor)
{
    ASSERT_EQ(static_cast<size_t>(image.getWidth() * image.getHeight()), expectedRowMajor.size());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            EXPECT_EQ(image.getPixelAt(x, y).getARGB(),
                      expectedRowMajor[static_cast<size_t>(y * image.getWidth() + x)].getARGB())
                << "at " << x << ", " << y;
}

// A deterministic picture mixing noise with long runs, so the LZW table fills, grows to 12 bits,
// starts over, and meets codes that name the entry being built.
Bytes busyIndices(int width, int height)
{
    Bytes indices;
    juce::uint32 state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            state = state * 1664525u + 1013904223u;
            const bool run = (y / 8) % 2 == 1;
            indices.push_back(run ? static_cast<juce::uint8>((x / 17) * 31)
                                  : static_cast<juce::uint8>(state >> 24));
        }
    return indices;
}

std::vector<juce::Colour> greyRamp()
{
    std::vector<juce::Colour> table;
    for (int level = 0; level < 256; ++level)
        table.push_back(juce::Colour(static_cast<juce::uint8>(level), static_cast<juce::uint8>(255 - level),
                                     static_cast<juce::uint8>(level / 2)));
    return table;
}

TEST(GifFrameReader, DecodesEveryImageInFileOrderWithItsRectangle)
{
    GifBuilder gif;
    gif.header(6, 5, fourColours).image(solidImage(0, 0, 6, 5, 0)).image(solidImage(2, 1, 3, 4, 2)).trailer();

    const auto decoded = decode(gif.data());

    ASSERT_TRUE(decoded.opened);
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_EQ(decoded.frames[0].bounds, juce::Rectangle<float>(0, 0, 6, 5));
    EXPECT_EQ(decoded.frames[1].bounds, juce::Rectangle<float>(2, 1, 3, 4));
    expectPixels(decoded.frames[0].image, std::vector<juce::Colour>(30, red));
    expectPixels(decoded.frames[1].image, std::vector<juce::Colour>(12, blue));
}

TEST(GifFrameReader, MatchesJucesOwnDecoderOnALargeBusyImage)
{
    gif_fixture::Image picture;
    picture.width = 160;
    picture.height = 120;
    picture.indices = busyIndices(picture.width, picture.height);
    picture.minimumCodeSize = 8;
    GifBuilder gif;
    gif.header(160, 120, greyRamp()).image(picture).trailer();

    const auto decoded = decode(gif.data());
    const auto reference = juce::ImageFileFormat::loadFrom(gif.data().data(), gif.size());

    ASSERT_EQ(decoded.frames.size(), 1u);
    ASSERT_TRUE(reference.isValid());
    EXPECT_TRUE(samePixels(decoded.frames[0].image, reference));
}

TEST(GifFrameReader, FillsInterlacedRowsPassByPass)
{
    // Row r of the picture is colour r; the file stores the rows in the four interlace passes.
    std::vector<juce::Colour> rowColours;
    for (int row = 0; row < 10; ++row)
        rowColours.push_back(juce::Colour(static_cast<juce::uint8>(row * 25), 0, 0));
    const int storedRows[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};

    gif_fixture::Image picture;
    picture.width = 2;
    picture.height = 10;
    picture.interlaced = true;
    picture.minimumCodeSize = 4;
    for (const auto row : storedRows)
        picture.indices.insert(picture.indices.end(), 2, static_cast<juce::uint8>(row));
    GifBuilder gif;
    gif.header(2, 10, rowColours).image(picture).trailer();

    const auto decoded = decode(gif.data());

    ASSERT_EQ(decoded.frames.size(), 1u);
    std::vector<juce::Colour> expected;
    for (const auto& colour : rowColours)
        expected.insert(expected.end(), 2, colour);
    expectPixels(decoded.frames[0].image, expected);
}

TEST(GifFrameReader, TransparentIndexHoldsForEveryLaterImage)
{
    GifBuilder gif;
    gif.header(2, 1, fourColours)
        .graphicControl(1)
        .image(imageOf(0, 0, 2, 1, {0, 1}))
        .graphicControl(-1)
        .image(imageOf(0, 0, 2, 1, {1, 2}))
        .trailer();

    const auto decoded = decode(gif.data());

    ASSERT_EQ(decoded.frames.size(), 2u);
    for (const auto& frame : decoded.frames)
    {
        EXPECT_EQ(frame.image.getFormat(), juce::Image::ARGB);
        EXPECT_TRUE(
            static_cast<bool>(frame.image.getProperties()->getWithDefault("originalImageHadAlpha", false)));
    }
    expectPixels(decoded.frames[0].image, {red, transparentBlack});
    expectPixels(decoded.frames[1].image, {transparentBlack, blue});
}

TEST(GifFrameReader, ImagesWithoutTransparencyAreOpaqueRgb)
{
    GifBuilder gif;
    gif.header(2, 1, fourColours).graphicControl(-1).image(imageOf(0, 0, 2, 1, {0, 1})).trailer();

    const auto decoded = decode(gif.data());

    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_EQ(decoded.frames[0].image.getFormat(), juce::Image::RGB);
    EXPECT_FALSE(static_cast<bool>(
        decoded.frames[0].image.getProperties()->getWithDefault("originalImageHadAlpha", true)));
    expectPixels(decoded.frames[0].image, {red, green});
}

TEST(GifFrameReader, LocalColourTableStaysInForceForLaterImages)
{
    auto withLocalTable = imageOf(0, 0, 2, 1, {0, 1});
    withLocalTable.localTable = {yellow, black};
    GifBuilder gif;
    gif.header(2, 1, fourColours)
        .image(imageOf(0, 0, 2, 1, {0, 1}))
        .image(withLocalTable)
        .image(imageOf(0, 0, 2, 1, {1, 0}))
        .trailer();

    const auto decoded = decode(gif.data());

    ASSERT_EQ(decoded.frames.size(), 3u);
    expectPixels(decoded.frames[0].image, {red, green});
    expectPixels(decoded.frames[1].image, {yellow, black});
    expectPixels(decoded.frames[2].image, {black, yellow});
}

TEST(GifFrameReader, AnEarlyEndCodeLeavesTheRestOfTheImageCleared)
{
    GifBuilder gif;
    gif.header(3, 1, fourColours)
        .imageWithData(imageOf(0, 0, 3, 1),
                       gif_fixture::subBlocks(gif_fixture::packCodes({{4, 3}, {2, 3}, {5, 3}})))
        .trailer();

    const auto decoded = decode(gif.data());

    ASSERT_EQ(decoded.frames.size(), 1u);
    expectPixels(decoded.frames[0].image, {blue, black, black});
}

TEST(GifFrameReader, PassesOverStrayBytesAndEveryKindOfExtension)
{
    GifBuilder gif;
    gif.header(1, 1, fourColours)
        .loopForever()
        .comment("made for a test")
        .raw({0x00, 0x07, 0x00})
        .graphicControl(-1)
        .image(solidImage(0, 0, 1, 1, 3))
        .trailer();

    const auto decoded = decode(gif.data());

    ASSERT_EQ(decoded.frames.size(), 1u);
    expectPixels(decoded.frames[0].image, {white});
}

TEST(GifFrameReader, StopsAtTheTrailer)
{
    GifBuilder gif;
    gif.header(1, 1, fourColours).image(solidImage(0, 0, 1, 1, 0)).trailer().image(solidImage(0, 0, 1, 1, 1));

    EXPECT_EQ(decode(gif.data()).frames.size(), 1u);
}

struct RefusedFile
{
    const char* name;
    std::function<Bytes()> bytes;
};

class GifFrameReaderRefuses : public ::testing::TestWithParam<RefusedFile>
{
};

TEST_P(GifFrameReaderRefuses, FilesItCannotPlay)
{
    const auto decoded = decode(GetParam().bytes());
    EXPECT_FALSE(decoded.opened);
    EXPECT_TRUE(decoded.frames.empty());
}

Bytes headerOnly(int width, int height, const std::vector<juce::Colour>& table,
                 const char* signature = "GIF89a")
{
    GifBuilder gif;
    gif.header(width, height, table, 0, signature).image(solidImage(0, 0, 1, 1, 0)).trailer();
    return gif.data();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GifFrameReaderRefuses,
    ::testing::Values(RefusedFile{"Empty", [] { return Bytes{}; }},
                      RefusedFile{"NotAGif", [] { return headerOnly(1, 1, fourColours, "PNG89a"); }},
                      RefusedFile{"UnknownVersion", [] { return headerOnly(1, 1, fourColours, "GIF88a"); }},
                      RefusedFile{"ZeroWidthScreen", [] { return headerOnly(0, 1, fourColours); }},
                      RefusedFile{"ZeroHeightScreen", [] { return headerOnly(1, 0, fourColours); }},
                      RefusedFile{"GiantScreen", [] { return headerOnly(65535, 65535, fourColours); }},
                      RefusedFile{"NoGlobalColourTable", [] { return headerOnly(1, 1, {}); }},
                      RefusedFile{"CutInTheScreenDescriptor",
                                  []
                                  {
                                      auto bytes = headerOnly(1, 1, fourColours);
                                      bytes.resize(10);
                                      return bytes;
                                  }},
                      RefusedFile{"CutInTheGlobalColourTable",
                                  []
                                  {
                                      auto bytes = headerOnly(1, 1, fourColours);
                                      bytes.resize(20);
                                      return bytes;
                                  }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(GifFrameReader, AcceptsTheOlderGif87a)
{
    const auto decoded = decode(headerOnly(1, 1, fourColours, "GIF87a"));
    EXPECT_TRUE(decoded.opened);
    EXPECT_EQ(decoded.frames.size(), 1u);
}

// Each malformed image follows one good image on a 4 x 4 screen: the decode must end cleanly
// with the good image only.
struct MalformedImage
{
    const char* name;
    std::function<void(GifBuilder&)> append;
    // A chain that runs past the end swallows whatever follows it, so nothing may follow.
    bool endsTheFile = false;
};

class GifFrameReaderMalformed : public ::testing::TestWithParam<MalformedImage>
{
};

TEST_P(GifFrameReaderMalformed, EndsTheDecodeWithTheFramesBeforeIt)
{
    GifBuilder gif;
    gif.header(4, 4, fourColours).image(solidImage(0, 0, 4, 4, 1));
    GetParam().append(gif);
    if (!GetParam().endsTheFile)
        gif.image(solidImage(0, 0, 4, 4, 2)).trailer();

    const auto decoded = decode(gif.data());

    ASSERT_TRUE(decoded.opened);
    ASSERT_EQ(decoded.frames.size(), 1u);
    expectPixels(decoded.frames[0].image, std::vector<juce::Colour>(16, green));
}

void appendCodes(GifBuilder& gif, const std::vector<Code>& codes, int minimumCodeSize = 2)
{
    auto picture = imageOf(0, 0, 4, 4);
    picture.minimumCodeSize = minimumCodeSize;
    gif.imageWithData(picture, gif_fixture::subBlocks(gif_fixture::packCodes(codes)));
}

void appendImageAt(GifBuilder& gif, int left, int top, int width, int height)
{
    const auto picture = imageOf(left, top, width, height);
    gif.imageWithData(picture, gif_fixture::subBlocks(gif_fixture::lzwEncode(Bytes(16, 0), 2)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GifFrameReaderMalformed,
    ::testing::Values(
        // Minimum code size 2: clear is 4, end 5, and the first new entry 6.
        MalformedImage{"CodeBeyondTheTable",
                       [](auto& gif) {
                           appendCodes(gif, {{4, 3}, {1, 3}, {7, 3}});
                       }},
        MalformedImage{"EntryCodeRightAfterAClear",
                       [](auto& gif) {
                           appendCodes(gif, {{4, 3}, {6, 3}});
                       }},
        MalformedImage{"CodeSizePastTwelveBits",
                       [](auto& gif) {
                           appendCodes(gif, {{1 << 12, 13}, {0, 13}}, 12);
                       }},
        MalformedImage{"MoreColourIndicesThanThePalette",
                       [](auto& gif) {
                           appendCodes(gif, {{1 << 9, 10}, {300, 10}}, 9);
                       }},
        MalformedImage{"ZeroMinimumCodeSize",
                       [](auto& gif) {
                           appendCodes(gif, {{1, 1}, {0, 1}}, 0);
                       }},
        MalformedImage{"WiderThanTheScreen", [](auto& gif) { appendImageAt(gif, 1, 0, 4, 4); }},
        MalformedImage{"TallerThanTheScreen", [](auto& gif) { appendImageAt(gif, 0, 0, 4, 5); }},
        MalformedImage{"NegativeLeftAsSixteenBits", [](auto& gif) { appendImageAt(gif, 0xffff, 0, 2, 2); }},
        MalformedImage{"GiantSize", [](auto& gif) { appendImageAt(gif, 0, 0, 0xffff, 0xffff); }},
        MalformedImage{"ZeroWidth", [](auto& gif) { appendImageAt(gif, 0, 0, 0, 4); }},
        MalformedImage{"ZeroHeight", [](auto& gif) { appendImageAt(gif, 0, 0, 4, 0); }},
        MalformedImage{"SubBlockRunningPastTheEnd",
                       [](auto& gif)
                       {
                           auto picture = imageOf(0, 0, 4, 4);
                           gif.imageWithData(picture, {200, 0x04, 0x00});
                       },
                       true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(GifFrameReader, ACutFileYieldsTheImagesThatEndedBeforeTheCut)
{
    gif_fixture::Image busy;
    busy.width = 16;
    busy.height = 12;
    busy.indices = busyIndices(16, 12);
    busy.minimumCodeSize = 8;
    busy.localTable = greyRamp();

    GifBuilder gif;
    gif.header(16, 12, fourColours).loopForever();
    std::vector<size_t> imageStarts, imageEnds;
    for (int frame = 0; frame < 3; ++frame)
    {
        gif.graphicControl(frame == 1 ? 3 : -1);
        imageStarts.push_back(gif.size());
        gif.image(frame == 0 ? solidImage(0, 0, 16, 12, 2) : busy);
        imageEnds.push_back(gif.size());
    }
    gif.trailer();
    const auto whole = decode(gif.data());
    ASSERT_EQ(whole.frames.size(), 3u);

    for (size_t length = 0; length <= gif.size(); ++length)
    {
        const Bytes cut(gif.data().begin(), gif.data().begin() + static_cast<long>(length));
        const auto decoded = decode(cut);

        size_t complete = 0, started = 0;
        for (size_t frame = 0; frame < 3; ++frame)
        {
            if (length >= imageEnds[frame])
                ++complete;
            if (length > imageStarts[frame])
                ++started;
        }
        EXPECT_GE(decoded.frames.size(), complete) << "cut at " << length;
        EXPECT_LE(decoded.frames.size(), started) << "cut at " << length;
        for (size_t frame = 0; frame < decoded.frames.size(); ++frame)
            EXPECT_TRUE(samePixels(decoded.frames[frame].image, whole.frames[frame].image))
                << "frame " << frame << " cut at " << length;
    }
}

TEST(GifFrameReader, CodesAfterTheLastPixelAreNotRead)
{
    // Minimum code size 2: each clear, root, root fills two pixels and keeps the codes 3 bits wide. After the
    // sixteenth pixel comes an entry code right after a clear, which the decoder would refuse.
    std::vector<Code> codes;
    for (int pair = 0; pair < 8; ++pair)
        codes.insert(codes.end(), {{4, 3}, {2, 3}, {2, 3}});
    codes.insert(codes.end(), {{4, 3}, {6, 3}});
    GifBuilder gif;
    gif.header(4, 4, fourColours);
    appendCodes(gif, codes);
    gif.image(solidImage(0, 0, 4, 4, 1)).trailer();

    const auto decoded = decode(gif.data());

    ASSERT_EQ(decoded.frames.size(), 2u);
    expectPixels(decoded.frames[0].image, std::vector<juce::Colour>(16, blue));
}

TEST(GifFrameReader, ComesToAnEndOnDataMadeOnlyOfClearCodes)
{
    std::vector<Code> clears(4000, Code{4, 3});
    GifBuilder gif;
    gif.header(4, 4, fourColours);
    appendCodes(gif, clears);
    gif.trailer();

    const auto decoded = decode(gif.data());

    // Codes that run out inside a complete chain leave the rest of the image cleared.
    ASSERT_EQ(decoded.frames.size(), 1u);
    expectPixels(decoded.frames[0].image, std::vector<juce::Colour>(16, black));
}
} // namespace
