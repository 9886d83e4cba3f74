#pragma once

#include "GifFrameReader.h"

#include <juce_graphics/juce_graphics.h>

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

// The editor's animated background: finds the frames of the embedded GIF when the editor opens, keeps the
// frame counter the editor's timer advances, and draws what the counter moved past at each paint. With
// no frames (a build without the animation, or data that does not decode) it draws the still
// background instead.
//
// Only the compressed file is held (the embedded one in place, other data as a copy). Opening checks every
// image once without painting it and notes where it starts; a paint decodes the frames it draws, one or two
// a tick, into a single reused image, and keeps none of them: a few megabytes instead of hundreds, and an
// editor that opens at once.
class GifAnimation
{
public:
    GifAnimation() = default;

    // Loads the embedded animation; does nothing in a build that carries no animation.
    void load();
    // Loads the frames of the GIF in the given bytes, which are treated as untrusted.
    void loadFromMemory(const void* data, std::size_t numBytes);

    void advanceFrame();
    // Draws the frames reached since the last paint, scaled to the area's width and height.
    void draw(juce::Graphics& g, juce::Rectangle<float> area);

    int getCurrentFrame() const noexcept { return currentFrame; }
    int getLastDrawnFrame() const noexcept { return lastDrawnFrame; }
    int getLoopStartFrame() const noexcept { return loopStartFrame; }
    int getNumFrames() const noexcept { return numFrames; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    // Where frame index sits, as fractions of the largest image: (0, 0, 1, 1) covers the whole area.
    juce::Rectangle<float> getFrameBounds(int index) const;

private:
    void loadFromBytes(const void* data, std::size_t numBytes);
    bool coversEverything(int index) const noexcept;
    void drawFrame(juce::Graphics& g, int index, float areaWidth, float areaHeight);

    juce::MemoryBlock ownBytes;
    std::unique_ptr<juce::MemoryInputStream> input;
    std::unique_ptr<GifFrameReader> reader;
    std::vector<GifFrame> frames;
    juce::Colour backgroundColour;
    int currentFrame = 0;
    int lastDrawnFrame = 0;
    int loopStartFrame = 0;
    int numFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GifAnimation)
};
