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

    // Like readNextFrame(), but only checks the next image, leaving the current one as it was: the same
    // answer for the cost of reading the codes without painting a pixel.
    bool skipNextFrame();

    // Like skipNextFrame(), but the codes of an image whose data is all there are not read: it counts as
    // found, and skipNextFrame() from the same point later tells whether it really is. Only an image cut off
    // by the end of the data is checked at once. The palette and transparency carried to the next image are
    // the same either way.
    bool findNextFrame();

    // Like readNextFrame(), but leaves the pixels as palette indices instead of painting the current image:
    // getIndices() holds the first getDecodedPixelCount() of them in file order (rows top to bottom unless
    // the image is interlaced), getPalette() the colours they stand for.
    bool readNextFrameIndices();

    // True once no further image can be read.
    bool hasFinished() const noexcept { return finished; }

    // Where the next read starts, with what the images before it left behind (their colour tables overwrite
    // the palette in place, and a transparent index, once set, holds): enough to read that image again
    // later, on its own.
    struct ResumePoint
    {
        juce::int64 streamPosition = 0;
        std::array<juce::PixelARGB, 256> palette{};
        int transparentIndex = -1;
    };
    ResumePoint getResumePoint() const;
    // Goes back (or forward) to a point taken from this reader on the same stream.
    bool resumeFrom(const ResumePoint& point);

    const juce::Image& getImage() const noexcept { return image; }
    // The current image's left and top as the file places it, and its width and height, in pixels.
    juce::Rectangle<float> getImageBounds() const noexcept { return imageBounds; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    // Whether the last image read or checked has a transparent colour (and so decodes to ARGB).
    bool getImageHasAlpha() const noexcept { return imageHasAlpha; }
    bool getImageIsInterlaced() const noexcept { return imageIsInterlaced; }
    // The palette index that stands for a transparent pixel, or -1 when there is none.
    int getTransparentIndex() const noexcept { return imageHasAlpha ? transparentIndex : -1; }
    const juce::uint8* getIndices() const noexcept;
    size_t getDecodedPixelCount() const noexcept { return decodedPixelCount; }
    const std::array<juce::PixelARGB, 256>& getPalette() const noexcept { return palette; }

private:
    bool readBytes(void* destination, int numBytes);
    bool readColourTable(int numColours);
    bool readExtension();
    // How far an image is taken: its codes checked, decoded to palette indices, or painted.
    enum class Decoding
    {
        structure,
        check,
        indices,
        pixels
    };
    bool readFrame(Decoding decoding);
    bool readImage(Decoding decoding);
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
    bool imageHasAlpha = false;
    bool imageIsInterlaced = false;
    size_t decodedPixelCount = 0;
    bool finished = true;

    // The current image's LZW data with its sub-blocks joined; kept between images to reuse its
    // storage. Reading the whole chain before decoding means the bytes after the last pixel can
    // never be mistaken for the start of the next block.
    std::vector<juce::uint8> codeStream;
    bool codeStreamComplete = false;
    // The current image's palette indices in file order, after the table's roots (see the decoder), and the
    // image row each file row fills.
    std::vector<juce::uint8> indices;
    std::vector<int> rowOrder;
};
