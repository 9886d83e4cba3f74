#include "GifFrameReader.h"

#include <cstring>

namespace
{
constexpr juce::uint8 extensionIntroducer = 0x21;
constexpr juce::uint8 imageSeparator = 0x2c;
constexpr juce::uint8 trailer = 0x3b;
constexpr juce::uint8 graphicControlLabel = 0xf9;

constexpr int maxCodeSize = 12;
constexpr int maxCodes = 1 << maxCodeSize;
// Pixel indices must stay inside the 256-entry palette.
constexpr int maxMinimumCodeSize = 8;
// Far beyond any editor background, and small enough that a forged header cannot make a single
// image ask for gigabytes.
constexpr juce::int64 maxScreenPixels = 4096 * 4096;

int readLittleEndian16(const juce::uint8* bytes) noexcept
{
    return bytes[0] | (bytes[1] << 8);
}

// Walks the pixels of one image in the order the file stores them: rows top to bottom, or the four
// interlace passes (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
class PixelWriter
{
public:
    PixelWriter(juce::Image& target, bool interlaced)
        : data(target, juce::Image::BitmapData::writeOnly), width(target.getWidth()),
          height(target.getHeight()), isInterlaced(interlaced),
          hasAlpha(target.getFormat() == juce::Image::ARGB), line(data.getLinePointer(0))
    {
    }

    bool isFull() const noexcept { return full; }

    void write(const juce::PixelARGB& colour) noexcept
    {
        auto* pixel = line + static_cast<size_t>(x) * static_cast<size_t>(data.pixelStride);
        if (hasAlpha)
            reinterpret_cast<juce::PixelARGB*>(pixel)->set(colour);
        else
            reinterpret_cast<juce::PixelRGB*>(pixel)->set(colour);

        if (++x == width)
            nextRow();
    }

private:
    void nextRow() noexcept
    {
        static constexpr int passStart[] = {0, 4, 2, 1};
        static constexpr int passStep[] = {8, 8, 4, 2};

        x = 0;
        if (!isInterlaced)
        {
            ++row;
        }
        else
        {
            row += passStep[pass];
            while (row >= height && pass < 3)
                row = passStart[++pass];
        }

        full = row >= height;
        if (!full)
            line = data.getLinePointer(row);
    }

    juce::Image::BitmapData data;
    const int width;
    const int height;
    const bool isInterlaced;
    const bool hasAlpha;
    juce::uint8* line;
    int x = 0;
    int row = 0;
    int pass = 0;
    bool full = false;
};

enum class DecodeResult
{
    imageComplete, // every pixel written, or the end code met first
    codesRanOut,
    malformed
};

// Reads the variable-width codes, least significant bit first, from the joined sub-blocks.
class CodeReader
{
public:
    explicit CodeReader(const std::vector<juce::uint8>& bytes) : data(bytes) {}

    bool read(int codeSize, int& code) noexcept
    {
        while (bitCount < codeSize)
        {
            if (position == data.size())
                return false;
            bits |= static_cast<juce::uint32>(data[position++]) << bitCount;
            bitCount += 8;
        }
        code = static_cast<int>(bits & ((1u << codeSize) - 1u));
        bits >>= codeSize;
        bitCount -= codeSize;
        return true;
    }

private:
    const std::vector<juce::uint8>& data;
    size_t position = 0;
    juce::uint32 bits = 0;
    int bitCount = 0;
};

DecodeResult decodeLzw(const std::vector<juce::uint8>& codeStream, int minimumCodeSize,
                       const std::array<juce::PixelARGB, 256>& palette, PixelWriter& pixels)
{
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;

    // Each table entry is its prefix entry plus one final index; roots (below clearCode) are their own index.
    std::array<juce::uint16, maxCodes> prefix{};
    std::array<juce::uint8, maxCodes> suffix{};
    std::array<juce::uint8, maxCodes> firstIndex{};
    std::array<juce::uint8, maxCodes> pending{};

    for (int root = 0; root < clearCode; ++root)
    {
        suffix[static_cast<size_t>(root)] = static_cast<juce::uint8>(root);
        firstIndex[static_cast<size_t>(root)] = static_cast<juce::uint8>(root);
    }

    CodeReader reader(codeStream);
    int codeSize = minimumCodeSize + 1;
    int nextCode = endCode + 1;
    int previous = -1;

    while (!pixels.isFull())
    {
        int code = 0;
        if (!reader.read(codeSize, code))
            return DecodeResult::codesRanOut;

        if (code == clearCode)
        {
            codeSize = minimumCodeSize + 1;
            nextCode = endCode + 1;
            previous = -1;
            continue;
        }
        if (code == endCode)
            return DecodeResult::imageComplete;

        // Right after a clear only a root can follow; otherwise a code may name an entry that
        // exists or the one about to be made, never anything further.
        const bool isNewEntry = code == nextCode && previous >= 0;
        if (previous < 0 ? code >= clearCode : code > nextCode)
            return DecodeResult::malformed;

        const int known = isNewEntry ? previous : code;
        const auto first = firstIndex[static_cast<size_t>(known)];

        // The entry's indices come out last to first; prefixes always name older entries, so the
        // walk ends at a root within maxCodes steps.
        size_t count = 0;
        if (isNewEntry)
            pending[count++] = first;
        for (int entry = known; entry > endCode; entry = prefix[static_cast<size_t>(entry)])
            pending[count++] = suffix[static_cast<size_t>(entry)];
        pending[count++] = static_cast<juce::uint8>(known < clearCode ? known : first);

        while (count > 0 && !pixels.isFull())
            pixels.write(palette[pending[--count]]);

        if (previous >= 0 && nextCode < maxCodes)
        {
            prefix[static_cast<size_t>(nextCode)] = static_cast<juce::uint16>(previous);
            suffix[static_cast<size_t>(nextCode)] = first;
            firstIndex[static_cast<size_t>(nextCode)] = firstIndex[static_cast<size_t>(previous)];
            ++nextCode;
            if (nextCode == (1 << codeSize) && codeSize < maxCodeSize)
                ++codeSize;
        }
        previous = code;
    }

    return DecodeResult::imageComplete;
}
} // namespace

bool GifFrameReader::open(juce::InputStream& input)
{
    stream = &input;
    finished = true;
    palette.fill(juce::PixelARGB(0, 0, 0, 0));
    transparentIndex = -1;
    backgroundColour = juce::Colours::black;
    image = juce::Image();
    imageBounds = {};

    char signature[6];
    if (!readBytes(signature, 6))
        return false;
    if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0)
        return false;

    juce::uint8 screen[7];
    if (!readBytes(screen, 7))
        return false;

    screenWidth = readLittleEndian16(screen);
    screenHeight = readLittleEndian16(screen + 2);
    if (screenWidth == 0 || screenHeight == 0 ||
        static_cast<juce::int64>(screenWidth) * screenHeight > maxScreenPixels)
        return false;

    const auto packed = screen[4];
    const bool hasGlobalColourTable = (packed & 0x80) != 0;
    if (!hasGlobalColourTable || !readColourTable(2 << (packed & 7)))
        return false;

    backgroundColour = juce::Colour(palette[screen[5]]);
    finished = false;
    return true;
}

bool GifFrameReader::readNextFrame()
{
    while (!finished)
    {
        juce::uint8 introducer = 0;
        if (!readBytes(&introducer, 1) || introducer == trailer)
            return finish();

        if (introducer == extensionIntroducer && !readExtension())
            return finish();

        if (introducer == imageSeparator)
            return readImage() || finish();

        // Any other byte between blocks is passed over.
    }
    return false;
}

bool GifFrameReader::readBytes(void* destination, int numBytes)
{
    return stream->read(destination, numBytes) == numBytes;
}

bool GifFrameReader::readColourTable(int numColours)
{
    juce::uint8 table[256 * 3];
    if (!readBytes(table, numColours * 3))
        return false;

    for (int index = 0; index < numColours; ++index)
    {
        const auto* rgb = table + index * 3;
        palette[static_cast<size_t>(index)] = juce::PixelARGB(255, rgb[0], rgb[1], rgb[2]);
    }
    return true;
}

bool GifFrameReader::readExtension()
{
    juce::uint8 label = 0;
    if (!readBytes(&label, 1))
        return false;

    if (label == graphicControlLabel)
    {
        juce::uint8 blockSize = 0;
        juce::uint8 block[255];
        if (!readBytes(&blockSize, 1) || !readBytes(block, blockSize))
            return false;

        // Once set, the transparent index holds for every later image; delays, disposal methods,
        // loop counts and comments play no part in how the editor shows the animation.
        const bool hasTransparentIndex = blockSize >= 4 && (block[0] & 1) != 0;
        if (hasTransparentIndex)
            transparentIndex = block[3];
    }

    juce::uint8 length = 0;
    juce::uint8 subBlock[255];
    do
    {
        if (!readBytes(&length, 1) || !readBytes(subBlock, length))
            return false;
    } while (length != 0);

    return true;
}

bool GifFrameReader::readImage()
{
    juce::uint8 descriptor[9];
    if (!readBytes(descriptor, 9))
        return false;

    const int left = readLittleEndian16(descriptor);
    const int top = readLittleEndian16(descriptor + 2);
    const int width = readLittleEndian16(descriptor + 4);
    const int height = readLittleEndian16(descriptor + 6);
    const auto packed = descriptor[8];

    const bool fitsScreen =
        width > 0 && height > 0 && left + width <= screenWidth && top + height <= screenHeight;
    if (!fitsScreen)
        return false;

    const bool hasLocalColourTable = (packed & 0x80) != 0;
    if (hasLocalColourTable && !readColourTable(2 << (packed & 7)))
        return false;

    juce::uint8 minimumCodeSize = 0;
    if (!readBytes(&minimumCodeSize, 1) || minimumCodeSize < 1 || minimumCodeSize > maxMinimumCodeSize)
        return false;
    if (!readCodeStream() && codeStream.empty())
        return false;

    if (transparentIndex >= 0)
        palette[static_cast<size_t>(transparentIndex)] = juce::PixelARGB(0, 0, 0, 0);

    const bool hasAlpha = transparentIndex >= 0;
    juce::Image decoded(hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true,
                        juce::NativeImageType());
    decoded.getProperties()->set("originalImageHadAlpha", hasAlpha);

    const bool interlaced = (packed & 0x40) != 0;
    PixelWriter pixels(decoded, interlaced);
    const auto result = decodeLzw(codeStream, minimumCodeSize, palette, pixels);

    // An image whose codes stop short keeps its cleared remainder, unless the file itself was cut
    // off there: then it is not an image the file finished describing.
    const bool accepted =
        result == DecodeResult::imageComplete || (result == DecodeResult::codesRanOut && codeStreamComplete);
    if (!accepted)
        return false;

    image = decoded;
    imageBounds = juce::Rectangle<int>(left, top, width, height).toFloat();
    if (!codeStreamComplete)
        finished = true;
    return true;
}

bool GifFrameReader::readCodeStream()
{
    codeStream.clear();
    codeStreamComplete = false;

    for (;;)
    {
        juce::uint8 length = 0;
        if (!readBytes(&length, 1))
            return false;
        if (length == 0)
            break;

        // A chain cut off by the end of the data keeps what arrived: those codes may still finish the image.
        const auto start = codeStream.size();
        codeStream.resize(start + length);
        const int received = stream->read(codeStream.data() + start, length);
        codeStream.resize(start + static_cast<size_t>(juce::jmax(0, received)));
        if (received != length)
            return false;
    }

    codeStreamComplete = true;
    return true;
}

bool GifFrameReader::finish()
{
    finished = true;
    return false;
}
