#pragma once

// Writes small GIF files for the tests, block by block, so each test states exactly the bytes it
// feeds the decoder: well-formed files through a plain LZW encoder, and broken ones through raw codes.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gif_fixture
{
using Bytes = std::vector<std::uint8_t>;

struct Code
{
    int value;
    int width;
};

// Packs codes least significant bit first, as GIF image data stores them.
inline Bytes packCodes(const std::vector<Code>& codes)
{
    Bytes bytes;
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const auto& code : codes)
    {
        bits |= static_cast<std::uint32_t>(code.value) << bitCount;
        bitCount += code.width;
        while (bitCount >= 8)
        {
            bytes.push_back(static_cast<std::uint8_t>(bits & 0xff));
            bits >>= 8;
            bitCount -= 8;
        }
    }
    if (bitCount > 0)
        bytes.push_back(static_cast<std::uint8_t>(bits & 0xff));
    return bytes;
}

// A textbook GIF LZW encoder: grows the code size as the table fills, up to 12 bits, and starts a
// new table with a clear code when all 4096 entries are used.
inline Bytes lzwEncode(const Bytes& indices, int minimumCodeSize)
{
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    std::map<std::pair<int, int>, int> table;
    int nextCode = endCode + 1;
    int codeSize = minimumCodeSize + 1;
    std::vector<Code> codes{{clearCode, codeSize}};

    int current = -1;
    for (const auto index : indices)
    {
        if (current < 0)
        {
            current = index;
            continue;
        }
        if (const auto found = table.find({current, index}); found != table.end())
        {
            current = found->second;
            continue;
        }

        codes.push_back({current, codeSize});
        if (nextCode < 4096)
        {
            table[{current, index}] = nextCode++;
            if (nextCode > (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        else
        {
            codes.push_back({clearCode, codeSize});
            table.clear();
            nextCode = endCode + 1;
            codeSize = minimumCodeSize + 1;
        }
        current = index;
    }
    if (current >= 0)
        codes.push_back({current, codeSize});
    codes.push_back({endCode, codeSize});
    return packCodes(codes);
}

// Splits data into sub-blocks of at most 255 bytes followed by the zero-length terminator.
inline Bytes subBlocks(const Bytes& data, bool terminate = true)
{
    Bytes blocks;
    for (size_t start = 0; start < data.size(); start += 255)
    {
        const auto length = std::min<size_t>(255, data.size() - start);
        blocks.push_back(static_cast<std::uint8_t>(length));
        blocks.insert(blocks.end(), data.begin() + static_cast<long>(start),
                      data.begin() + static_cast<long>(start + length));
    }
    if (terminate)
        blocks.push_back(0);
    return blocks;
}

struct Image
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // Colour indices in the order the file stores them (for an interlaced image: pass by pass).
    Bytes indices;
    std::vector<juce::Colour> localTable;
    bool interlaced = false;
    int minimumCodeSize = 2;
};

class GifBuilder
{
public:
    // An empty table writes a header without a global colour table.
    GifBuilder& header(int width, int height, const std::vector<juce::Colour>& globalTable,
                       int backgroundIndex = 0, const char* signature = "GIF89a")
    {
        bytes.insert(bytes.end(), signature, signature + 6);
        add16(width);
        add16(height);
        bytes.push_back(
            static_cast<std::uint8_t>(globalTable.empty() ? 0 : 0x80 | tableSizeBits(globalTable)));
        bytes.push_back(static_cast<std::uint8_t>(backgroundIndex));
        bytes.push_back(0);
        addTable(globalTable);
        return *this;
    }

    // transparentIndex < 0 leaves the transparency flag clear.
    GifBuilder& graphicControl(int transparentIndex, int delay = 4)
    {
        add({0x21, 0xf9, 4, static_cast<std::uint8_t>(transparentIndex >= 0 ? 1 : 0)});
        add16(delay);
        add({static_cast<std::uint8_t>(transparentIndex >= 0 ? transparentIndex : 0), 0});
        return *this;
    }

    GifBuilder& loopForever()
    {
        add({0x21, 0xff, 11});
        add(Bytes{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
        add({3, 1, 0, 0, 0});
        return *this;
    }

    GifBuilder& comment(const std::string& text)
    {
        add({0x21, 0xfe});
        add(subBlocks(Bytes(text.begin(), text.end())));
        return *this;
    }

    GifBuilder& image(const Image& picture)
    {
        return imageWithData(picture, subBlocks(lzwEncode(picture.indices, picture.minimumCodeSize)));
    }

    // The descriptor, local table and minimum code size of the picture, then the given sub-blocks.
    GifBuilder& imageWithData(const Image& picture, const Bytes& blocks)
    {
        bytes.push_back(0x2c);
        add16(picture.left);
        add16(picture.top);
        add16(picture.width);
        add16(picture.height);
        int packed = picture.interlaced ? 0x40 : 0;
        if (!picture.localTable.empty())
            packed |= 0x80 | tableSizeBits(picture.localTable);
        bytes.push_back(static_cast<std::uint8_t>(packed));
        addTable(picture.localTable);
        bytes.push_back(static_cast<std::uint8_t>(picture.minimumCodeSize));
        add(blocks);
        return *this;
    }

    GifBuilder& raw(const Bytes& data)
    {
        add(data);
        return *this;
    }

    GifBuilder& trailer()
    {
        bytes.push_back(0x3b);
        return *this;
    }

    const Bytes& data() const { return bytes; }
    size_t size() const { return bytes.size(); }

private:
    static int tableSizeBits(const std::vector<juce::Colour>& table)
    {
        int bits = 0;
        while ((2 << bits) < static_cast<int>(table.size()))
            ++bits;
        return bits;
    }

    void addTable(const std::vector<juce::Colour>& table)
    {
        if (table.empty())
            return;
        const int entries = 2 << tableSizeBits(table);
        for (int index = 0; index < entries; ++index)
        {
            const auto colour = index < static_cast<int>(table.size()) ? table[static_cast<size_t>(index)]
                                                                       : juce::Colours::black;
            add({colour.getRed(), colour.getGreen(), colour.getBlue()});
        }
    }

    void add16(int value)
    {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
        bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
    }

    void add(const Bytes& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }

    Bytes bytes;
};

inline Image imageOf(int left, int top, int width, int height, Bytes indices = {})
{
    Image picture;
    picture.left = left;
    picture.top = top;
    picture.width = width;
    picture.height = height;
    picture.indices = std::move(indices);
    return picture;
}

// A picture of one colour index, stored row by row.
inline Image solidImage(int left, int top, int width, int height, std::uint8_t index)
{
    return imageOf(left, top, width, height, Bytes(static_cast<size_t>(width * height), index));
}
} // namespace gif_fixture
