#pragma once

#include "GifFrameReader.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// One image of the animation: where the file holds it, and where it goes, as a fraction of the animation's
// largest image.
struct GifFrame
{
    GifFrameReader::ResumePoint start;
    bool isOpaque = false; // decodes without a transparent colour
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Groups of eight side by side in a row: where the first one's first pixel is ((y << 16) | x), and how many.
struct GifGroupRun
{
    juce::uint32 place = 0;
    juce::uint32 groups = 0;
};

// What laying a frame with a transparent colour over the picture writes, kept the first time it is laid: the
// groups of eight palette indices that are not all transparent, in runs with their places (a place for each
// group would take a third of the store, and every fresh page of it costs its first touch), the colours they
// stand for, and the area to repaint. For the first frame, which covers the picture and which every cycle
// starts over from, the pixels it lays instead, row after row over the area to repaint: copying them at the
// wrap costs a twentieth of decoding it again.
struct GifFrameGroups
{
    bool isKnown = false;
    juce::uint64 eightTransparent = 0;
    std::array<juce::PixelRGB, 256> colours{};
    std::vector<juce::uint64> eights;
    std::vector<GifGroupRun> runs;
    std::vector<juce::PixelRGB> pixels;
    juce::RectangleList<int> repaint;
};

// The editor's animated background: the frame counter the editor's timer advances, and at each paint what
// the counter moved past; the still background when there are no frames. The GIF's bytes are untrusted, and
// the window opens without decoding it: frames are read only when the counter reaches them.
class GifAnimation
{
public:
    GifAnimation() = default;

    // Loads the embedded animation; does nothing in a build that carries no animation. Only the compressed
    // file is held (the embedded one in place, other data as a copy): opening notes where every image starts,
    // and an image's codes are checked when the counter first reaches it.
    void load();
    // What this animation keeps of its frames as it first reaches them (null when it keeps nothing). For the
    // embedded file it is one store for every window (about 12 MiB once one has played a cycle), and while
    // someone holds it a window that loads the embedded file later shows the frames from it too, whether or
    // not another window is open.
    std::shared_ptr<const void> shareWhatIsKept() const;
    // Loads the frames of the GIF in the given bytes, which are treated as untrusted.
    void loadFromMemory(const void* data, std::size_t numBytes);

    void advanceFrame();
    // Draws the frames reached since the last paint, scaled to the area's width and height.
    void draw(juce::Graphics& g, juce::Rectangle<float> area);
    // Whether draw() into this context with this area, called before the counter moves again, covers every
    // pixel of it with an opaque picture: then what was painted under it does not show.
    bool drawCoversArea(juce::Graphics& g, juce::Rectangle<float> area) const;

    // Where, within an area drawn at the whole area's size, the picture may differ from what the paints
    // since the last call left on the screen: what the counter's moves changed, and what paints that drew no
    // frame (or painted over the frame, see noteAreaPaintedOver()) left without it. Forgets that area.
    juce::RectangleList<int> takeAreaToRepaint(juce::Rectangle<int> wholeArea);
    // Tells the animation that a paint covered this area with something other than the current frame.
    void noteAreaPaintedOver(juce::Rectangle<int> area);

    int getCurrentFrame() const noexcept { return currentFrame; }
    int getLastDrawnFrame() const noexcept { return lastDrawnFrame; }
    int getLoopStartFrame() const noexcept { return loopStartFrame; }
    // Checks whatever frames have not been checked yet (see load()).
    int getNumFrames() const;
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    // Where frame index sits, as fractions of the largest image: (0, 0, 1, 1) covers the whole area.
    juce::Rectangle<float> getFrameBounds(int index) const;

private:
    void loadFromBytes(const void* data, std::size_t numBytes);
    bool frameExists(int index) const;
    void checkFramesThrough(int index) const;
    void endFramesAt(int index) const;
    bool coversEverything(int index) const noexcept;
    void drawFrame(juce::Graphics& g, int index, float areaWidth, float areaHeight);
    // Both return false when a frame does not decode.
    bool movePictureTo(int index);
    bool layFrameOnPicture(int index);

    juce::MemoryBlock ownBytes;
    std::unique_ptr<juce::MemoryInputStream> input;
    std::unique_ptr<GifFrameReader> reader;
    // Frames are checked on first use, and a bad one ends the list there: these change while it is read.
    mutable std::vector<GifFrame> frames;
    juce::Colour backgroundColour;

    // The held picture, for animations whose first frame covers it opaquely (the shipped one): each later
    // frame is laid over it as a paint would draw it over the one before, so it always shows what drawing
    // every frame so far would; pictureFrame is the frame it shows (-1: none yet). The shipped file's later
    // frames hold only the rectangle in which they differ, the pixels in it that stay as they were
    // transparent: the first time the counter reaches one, a tick decodes that rectangle, writes the pixels
    // that change and keeps them in keptGroups (about 40 kB a frame), and from then on writes them from there
    // without decoding; the first frame is kept as the pixels it lays. Other animations decode the frames
    // each paint draws.
    bool holdsPicture = false;
    juce::Image picture;
    juce::Rectangle<int> pictureBounds;
    int pictureFrame = -1;
    // One per frame, in file order; shared by the windows that show the embedded file (see load()).
    std::shared_ptr<std::vector<GifFrameGroups>> keptGroups;
    GifFrameGroups groupsBeingKept;
    juce::RectangleList<int> areaToRepaint;
    std::vector<juce::Range<int>> writtenColumns; // per row of the frame laid last, kept for its storage

    int currentFrame = 0;
    int lastDrawnFrame = 0;
    int loopStartFrame = 0;
    mutable int numFrames = 0;
    mutable int checkedFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GifAnimation)
};
