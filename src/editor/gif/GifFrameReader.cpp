#include "GifFrameReader.h"

#include <algorithm>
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

enum class DecodeResult
{
    imageComplete, // every pixel written, or the end code met first
    codesRanOut,
    malformed
};

// Reads the variable-width codes, least significant bit first, from the joined sub-blocks with one unaligned
// 8-byte load per code, which the zero padding after the last byte allows. What the width implies is worked
// out when it changes, not for every code.
class CodeReader
{
public:
    CodeReader(const juce::uint8* bytes, size_t numBytes) : data(bytes), endBit(numBytes * 8) {}

    void setCodeSize(int codeSize) noexcept
    {
        size = static_cast<size_t>(codeSize);
        mask = (juce::uint64{1} << codeSize) - 1u;
        lastStart = static_cast<juce::int64>(endBit) - codeSize;
    }

    bool read(int& code) noexcept
    {
        if (static_cast<juce::int64>(bit) > lastStart)
            return false;
        juce::uint64 word;
        std::memcpy(&word, data + (bit >> 3), sizeof(word));
        code = static_cast<int>((word >> (bit & 7)) & mask);
        bit += size;
        return true;
    }

private:
    const juce::uint8* data;
    size_t endBit;
    size_t bit = 0;
    size_t size = 0;
    juce::uint64 mask = 0;
    juce::int64 lastStart = -1; // the last bit a code of this width can start at
};

// Room past the end of a string that copyString() may overwrite.
constexpr size_t copyOverrun = 16;
// The decoder's buffer starts with every root of the table, the image's indices after them.
constexpr size_t rootArea = 256;
// Zero bytes after the last code byte, so that a code is always read with one 8-byte load.
constexpr size_t codePadding = 8;

// Copies count indices from earlier output. Strings of up to 8 are moved as one load and one store, longer
// ones 16 at a time, each chunk's loads before its stores: the source ends before the destination begins, so
// what a chunk reads past the source's end (perhaps the destination itself) lands only past count, and what
// it writes past count is overwritten by the next string.
void copyString(juce::uint8* destination, const juce::uint8* source, size_t count) noexcept
{
    if (count <= 8)
    {
        juce::uint64 low;
        std::memcpy(&low, source, 8);
        std::memcpy(destination, &low, 8);
        return;
    }
    for (size_t done = 0; done < count; done += copyOverrun)
    {
        juce::uint64 low, high;
        std::memcpy(&low, source + done, 8);
        std::memcpy(&high, source + done + 8, 8);
        std::memcpy(destination + done, &low, 8);
        std::memcpy(destination + done + 8, &high, 8);
    }
}

// The code of codeSize bits at bit, read with one unaligned 8-byte load (the padding past the codes allows
// it); bit moves past it.
int readCode(const juce::uint8* codes, size_t& bit, int codeSize) noexcept
{
    juce::uint64 word;
    std::memcpy(&word, codes + (bit >> 3), sizeof(word));
    const auto code = static_cast<int>((word >> (bit & 7)) & ((1u << codeSize) - 1u));
    bit += static_cast<size_t>(codeSize);
    return code;
}

// Whether every code up to the end code (or the end of the data) is one the decoder accepts: a root right
// after a clear, otherwise nothing beyond the entry about to be made. It follows the table's size only, not
// the strings, so it is a fraction of the cost of counting pixels; when it says yes, no pixel count can make
// the decoder refuse the image.
bool allCodesWellFormed(const juce::uint8* codes, size_t numBytes, int minimumCodeSize)
{
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    const size_t endBit = numBytes * 8;
    size_t bit = 0;
    int codeSize = minimumCodeSize + 1;
    int nextCode = endCode + 1;
    bool afterClear = true;

    while (bit + static_cast<size_t>(codeSize) <= endBit)
    {
        const auto code = readCode(codes, bit, codeSize);

        if (code == clearCode)
        {
            codeSize = minimumCodeSize + 1;
            nextCode = endCode + 1;
            afterClear = true;
            continue;
        }
        if (code == endCode)
            return true;
        if (code > (afterClear ? clearCode - 1 : nextCode))
            return false;
        if (!afterClear && nextCode < maxCodes)
        {
            ++nextCode;
            if (nextCode == (1 << codeSize) && codeSize < maxCodeSize)
                ++codeSize;
        }
        afterClear = false;
    }
    return true;
}

// How many pixels the codes give, and whether they are well formed, without building the strings: opening
// the animation checks every image this way. Only each entry's length is kept; the codes are read with one
// unaligned load each, which the padding past the end of `codes` allows.
DecodeResult checkLzw(const juce::uint8* codes, size_t numBytes, int minimumCodeSize, size_t total,
                      size_t& written)
{
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    std::array<juce::uint16, maxCodes> length;
    std::fill(length.begin(), length.begin() + clearCode, juce::uint16{1});

    const size_t endBit = numBytes * 8;
    size_t bit = 0;
    int codeSize = minimumCodeSize + 1;
    int nextCode = endCode + 1;
    int previous = -1;
    size_t done = 0;

    while (done < total)
    {
        if (bit + static_cast<size_t>(codeSize) > endBit)
        {
            written = done;
            return DecodeResult::codesRanOut;
        }
        const auto code = readCode(codes, bit, codeSize);

        if (code == clearCode)
        {
            codeSize = minimumCodeSize + 1;
            nextCode = endCode + 1;
            previous = -1;
            continue;
        }
        if (code == endCode)
            break;

        if (previous < 0)
        {
            if (code >= clearCode)
            {
                written = done;
                return DecodeResult::malformed;
            }
            done += 1;
        }
        else
        {
            if (code > nextCode)
            {
                written = done;
                return DecodeResult::malformed;
            }
            const auto previousLength = length[static_cast<size_t>(previous)];
            done += code == nextCode ? previousLength + 1u : length[static_cast<size_t>(code)];
            if (nextCode < maxCodes)
            {
                length[static_cast<size_t>(nextCode)] = static_cast<juce::uint16>(previousLength + 1);
                ++nextCode;
                if (nextCode == (1 << codeSize) && codeSize < maxCodeSize)
                    ++codeSize;
            }
        }
        previous = code;
    }

    written = juce::jmin(done, total);
    return DecodeResult::imageComplete;
}

// Decodes the palette indices of `total` pixels in file order into `buffer` + rootArea. Stops as soon as the
// last pixel is decoded; `written` tells how many were.
//
// Every table entry's string already stands in the buffer: a root in the root area before the output, any
// other entry where its prefix string was written and followed by the first index of the next string. An
// entry is only where it starts and how long it is, and decoding a code copies its string from there. The
// output has room for the longest string past its end, so the last string is copied whole.
DecodeResult decodeLzw(const juce::uint8* codes, size_t numBytes, int minimumCodeSize, juce::uint8* buffer,
                       size_t total, size_t& written)
{
    // An entry is where its string starts (the low half) and how long it is (the high half): one register
    // for the previous string, and the entry it makes is one add away.
    using Entry = juce::uint64;
    constexpr Entry oneLonger = Entry{1} << 32;
    const auto entryAt = [](size_t start, size_t length)
    { return static_cast<Entry>(start) | (length << 32); };
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    // One entry more than the table holds: once it is full, the entry a code would add goes there unused.
    std::array<Entry, maxCodes + 1> table;
    for (int root = 0; root < clearCode; ++root)
    {
        buffer[root] = static_cast<juce::uint8>(root);
        table[static_cast<size_t>(root)] = entryAt(static_cast<size_t>(root), 1);
    }
    table[static_cast<size_t>(clearCode)] = 0;
    table[static_cast<size_t>(endCode)] = 0;

    CodeReader reader(codes, numBytes);
    const size_t end = rootArea + total;
    size_t done = rootArea;
    const auto finish = [&](DecodeResult result)
    {
        written = juce::jmin(done, end) - rootArea;
        return result;
    };

    // Each pass of the outer loop is one table, from the start of the data or a clear code to the next.
    for (;;)
    {
        int codeSize = minimumCodeSize + 1;
        reader.setCodeSize(codeSize);
        int nextCode = endCode + 1;
        // Where the width grows, or the table fills; once it is full, the next code stays where it is.
        int changeAt = 1 << codeSize;
        int step = 1;

        // Right after a clear only a root can follow (or another clear, or the end).
        int code = 0;
        do
        {
            if (!reader.read(code))
                return finish(DecodeResult::codesRanOut);
        } while (code == clearCode);
        if (code == endCode)
            return finish(DecodeResult::imageComplete);
        if (code > clearCode)
            return finish(DecodeResult::malformed);
        buffer[done] = static_cast<juce::uint8>(code);
        Entry previous = entryAt(done, 1);
        done += 1;

        while (done < end)
        {
            if (!reader.read(code))
                return finish(DecodeResult::codesRanOut);

            // The entry this code adds, the previous string and the first index of this one, is made before
            // the code is looked up: a code that names it (nothing beyond it can be named) then finds its own
            // string there, the previous one and its first index, all but that last index copied with it.
            table[static_cast<size_t>(nextCode)] = previous + oneLonger;
            if (code > nextCode)
                return finish(DecodeResult::malformed);
            const auto entry = table[static_cast<size_t>(code)];
            auto* const out = buffer + done;
            const auto stringLength = static_cast<size_t>(entry >> 32);
            // The clear and end codes' entries are empty: one test tells them and the long strings apart
            // from the usual short ones.
            if (stringLength - 1 >= 8)
            {
                if (stringLength == 0)
                {
                    if (code == clearCode)
                        break;
                    return finish(DecodeResult::imageComplete);
                }
            }
            copyString(out, buffer + static_cast<juce::uint32>(entry), stringLength);
            if (code == nextCode)
                out[previous >> 32] = buffer[static_cast<juce::uint32>(previous)];

            nextCode += step;
            if (nextCode == changeAt)
            {
                if (codeSize < maxCodeSize)
                {
                    reader.setCodeSize(++codeSize);
                    changeAt <<= 1;
                }
                else
                {
                    step = 0;
                    changeAt = -1;
                }
            }
            previous = (entry & ~(oneLonger - 1)) | done;
            done += stringLength;
        }
        if (done >= end)
            return finish(DecodeResult::imageComplete);
    }
}

// The image row that the n-th row of the file fills: rows top to bottom, or the four interlace passes
// (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
void fillRowOrder(std::vector<int>& rows, int height, bool interlaced)
{
    static constexpr int passStart[] = {0, 4, 2, 1};
    static constexpr int passStep[] = {8, 8, 4, 2};

    rows.clear();
    if (!interlaced)
    {
        for (int row = 0; row < height; ++row)
            rows.push_back(row);
        return;
    }
    for (int pass = 0; pass < 4; ++pass)
        for (int row = passStart[pass]; row < height; row += passStep[pass])
            rows.push_back(row);
}

// Writes the first `count` decoded pixels, in file order, as palette colours.
void writePixels(juce::Image& target, const juce::uint8* indices, size_t count, const std::vector<int>& rows,
                 const std::array<juce::PixelARGB, 256>& palette)
{
    const juce::Image::BitmapData data(target, juce::Image::BitmapData::writeOnly);
    const auto width = static_cast<size_t>(target.getWidth());
    const bool hasAlpha = target.getFormat() == juce::Image::ARGB;
    const auto stride = static_cast<size_t>(data.pixelStride);

    std::array<juce::uint32, 256> packedRgb{};
    if (!hasAlpha)
        for (size_t index = 0; index < palette.size(); ++index)
        {
            juce::PixelRGB pixel;
            pixel.set(palette[index]);
            std::memcpy(&packedRgb[index], &pixel, sizeof(pixel));
        }

    for (size_t fileRow = 0; fileRow * width < count; ++fileRow)
    {
        auto* line = data.getLinePointer(rows[fileRow]);
        const auto* rowIndices = indices + fileRow * width;
        const auto pixels = juce::jmin(width, count - fileRow * width);
        if (hasAlpha)
        {
            for (size_t x = 0; x < pixels; ++x)
                reinterpret_cast<juce::PixelARGB*>(line + x * stride)->set(palette[rowIndices[x]]);
        }
        else if (stride == sizeof(juce::PixelRGB) && pixels > 0)
        {
            // Each pixel is stored as four bytes, the fourth overwritten by the next pixel: whole-word stores
            // instead of three bytes apiece. The last pixel of the row is stored exactly.
            for (size_t x = 0; x + 1 < pixels; ++x)
                std::memcpy(line + x * stride, &packedRgb[rowIndices[x]], sizeof(juce::uint32));
            reinterpret_cast<juce::PixelRGB*>(line + (pixels - 1) * stride)
                ->set(palette[rowIndices[pixels - 1]]);
        }
        else
        {
            for (size_t x = 0; x < pixels; ++x)
                reinterpret_cast<juce::PixelRGB*>(line + x * stride)->set(palette[rowIndices[x]]);
        }
    }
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
    return readFrame(Decoding::pixels);
}

bool GifFrameReader::findNextFrame()
{
    return readFrame(Decoding::structure);
}

bool GifFrameReader::skipNextFrame()
{
    return readFrame(Decoding::check);
}

const juce::uint8* GifFrameReader::getIndices() const noexcept
{
    return indices.data() + rootArea;
}

bool GifFrameReader::readNextFrameIndices()
{
    return readFrame(Decoding::indices);
}

GifFrameReader::ResumePoint GifFrameReader::getResumePoint() const
{
    return {stream != nullptr ? stream->getPosition() : 0, palette, transparentIndex};
}

bool GifFrameReader::resumeFrom(const ResumePoint& point)
{
    if (stream == nullptr || !stream->setPosition(point.streamPosition))
        return false;
    palette = point.palette;
    transparentIndex = point.transparentIndex;
    finished = false;
    return true;
}

bool GifFrameReader::readFrame(Decoding decoding)
{
    while (!finished)
    {
        juce::uint8 introducer = 0;
        if (!readBytes(&introducer, 1) || introducer == trailer)
            return finish();

        if (introducer == extensionIntroducer && !readExtension())
            return finish();

        if (introducer == imageSeparator)
            return readImage(decoding) || finish();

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

bool GifFrameReader::readImage(Decoding decoding)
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
    const auto pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    const auto codeBytes = codeStream.size();
    codeStream.resize(codeBytes + codePadding, 0);
    size_t decodedPixels = 0;
    DecodeResult result;
    if (decoding == Decoding::structure && codeStreamComplete)
    {
        result = DecodeResult::imageComplete;
    }
    else if (decoding == Decoding::indices || decoding == Decoding::pixels)
    {
        // Only ever grown: images of differing sizes one after the other would otherwise zero the difference
        // each time the buffer grows back.
        const auto needed = rootArea + pixelCount + maxCodes + copyOverrun;
        if (indices.size() < needed)
            indices.resize(needed);
        result = decodeLzw(codeStream.data(), codeBytes, minimumCodeSize, indices.data(), pixelCount,
                           decodedPixels);
    }
    else
    {
        // Only an image that is cut off, or that has a code the decoder refuses, needs its pixels counted to
        // know whether the decoder would have finished it first.
        result = codeStreamComplete && allCodesWellFormed(codeStream.data(), codeBytes, minimumCodeSize)
                     ? DecodeResult::imageComplete
                     : checkLzw(codeStream.data(), codeBytes, minimumCodeSize, pixelCount, decodedPixels);
    }
    // An image whose codes stop short keeps its cleared remainder, unless the file itself was cut
    // off there: then it is not an image the file finished describing.
    const bool accepted =
        result == DecodeResult::imageComplete || (result == DecodeResult::codesRanOut && codeStreamComplete);
    if (!accepted)
        return false;

    if (decoding == Decoding::pixels)
    {
        // A current image that nobody else holds any more is reused (cleared first, unless every pixel is
        // about to be written): a player that reads frame after frame then paints into the same memory
        // instead of faulting in fresh pages each time.
        const auto format = hasAlpha ? juce::Image::ARGB : juce::Image::RGB;
        const bool reusable = image.isValid() && image.getReferenceCount() == 1 &&
                              image.getFormat() == format && image.getWidth() == width &&
                              image.getHeight() == height;
        if (reusable && decodedPixels < pixelCount)
            image.clear(image.getBounds());
        else if (!reusable)
            image = juce::Image(format, width, height, true, juce::NativeImageType());
        image.getProperties()->set("originalImageHadAlpha", hasAlpha);
        fillRowOrder(rowOrder, height, (packed & 0x40) != 0);
        writePixels(image, indices.data() + rootArea, decodedPixels, rowOrder, palette);
    }
    imageHasAlpha = hasAlpha;
    imageIsInterlaced = (packed & 0x40) != 0;
    decodedPixelCount = decoding == Decoding::indices || decoding == Decoding::pixels ? decodedPixels : 0;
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
