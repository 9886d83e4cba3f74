#include "editor/gif/GifFrameReader.h"

#include <cstddef>
#include <cstdint>

namespace
{
// Reads every byte of a decoded image, so the sanitizers see any pixel the reader left out of bounds.
std::uint32_t checksum(const juce::Image& image)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    std::uint32_t sum = 0;
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* line = pixels.getLinePointer(y);
        for (int byte = 0; byte < pixels.width * pixels.pixelStride; ++byte)
            sum = sum * 31u + line[byte];
    }
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream input(data, size, false);
    GifFrameReader reader;
    if (!reader.open(input))
        return 0;

    // Every call consumes at least one byte, so needing more calls than there are bytes means a hang.
    volatile std::uint32_t sink = 0;
    for (std::size_t calls = 0; !reader.hasFinished(); ++calls)
    {
        if (calls > size)
            __builtin_trap();
        if (reader.readNextFrame())
            sink = sink + checksum(reader.getImage());
    }
    return 0;
}
