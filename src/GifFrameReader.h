#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// Decodes an animated GIF from a stream one image at a time. The bytes are untrusted: anything
// truncated or malformed ends the decode cleanly, and the images decoded before it stay valid.
class GifFrameReader
{
public:
    GifFrameReader() = default;

    // Reads the header and the global colour table. The stream must outlive the reader. Returns
    // false when the data is not a GIF this reader can play (no global colour table, zero or
    // oversized screen, too short).
    bool open(juce::InputStream& input);

    // Reads forward to the next image and decodes it. Returns true when a new image became the
    // current one; false when the data ended, the trailer was met or the data was malformed, in
    // which case the current image is left as it was and hasFinished() becomes true.
    bool readNextFrame();

    // True once no further image can be read.
    bool hasFinished() const noexcept { return finished; }

    const juce::Image& getImage() const noexcept { return image; }
    // The current image's left and top as the file places it, and its width and height, in pixels.
    juce::Rectangle<float> getImageBounds() const noexcept { return imageBounds; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

private:
    bool readBytes(void* destination, int numBytes);
    bool readColourTable(int numColours);
    bool readExtension();
    bool readImage();
    bool readCodeStream();
    bool finish();

    juce::InputStream* stream = nullptr;
    int screenWidth = 0;
    int screenHeight = 0;
    std::array<juce::PixelARGB, 256> palette{};
    int transparentIndex = -1;
    juce::Colour backgroundColour{juce::Colours::black};
    juce::Image image;
    juce::Rectangle<float> imageBounds;
    bool finished = true;

    // The current image's LZW data with its sub-blocks joined; kept between images to reuse its
    // storage. Reading the whole chain before decoding means the bytes after the last pixel can
    // never be mistaken for the start of the next block.
    std::vector<juce::uint8> codeStream;
    bool codeStreamComplete = false;
};
