#include "GifAnimation.h"

#include "BinaryData.h"
#include "GifFrameReader.h"

void GifAnimation::load()
{
#if MOONSIFT_ANIMATED_BACKGROUND
    loadFromMemory(BinaryData::ThreeJS6_gif, static_cast<std::size_t>(BinaryData::ThreeJS6_gifSize));
#endif
}

void GifAnimation::loadFromMemory(const void* data, std::size_t numBytes)
{
    frames.clear();

    // The bytes outlive the load (the embedded file is static data), so the stream needs no copy.
    juce::MemoryInputStream input(data, numBytes, false);
    GifFrameReader reader;
    if (!reader.open(input))
        return;

    backgroundColour = reader.getBackgroundColour();
    while (!reader.hasFinished())
    {
        if (reader.readNextFrame())
        {
            const auto bounds = reader.getImageBounds();
            frames.push_back(
                {reader.getImage(), bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight()});
        }
    }

    float maxWidth = 0.0f;
    float maxHeight = 0.0f;
    for (const auto& frame : frames)
    {
        maxWidth = juce::jmax(maxWidth, frame.width);
        maxHeight = juce::jmax(maxHeight, frame.height);
    }
    for (auto& frame : frames)
    {
        frame.x /= maxWidth;
        frame.width /= maxWidth;
        frame.y /= maxHeight;
        frame.height /= maxHeight;
    }

    loopStartFrame = 0;
    numFrames = static_cast<int>(frames.size());
    lastDrawnFrame = -1;
    // A reload with fewer frames must not leave the counter pointing past the end.
    if (currentFrame >= numFrames)
        currentFrame = loopStartFrame;
}

void GifAnimation::advanceFrame()
{
    if (++currentFrame >= numFrames)
        currentFrame = loopStartFrame;
}

void GifAnimation::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    if (frames.empty())
    {
        const auto still =
            juce::ImageCache::getFromMemory(BinaryData::MoonBG_png, BinaryData::MoonBG_pngSize);
        g.drawImageAt(still, 0, 0);
        return;
    }

    const auto areaWidth = area.getWidth();
    const auto areaHeight = area.getHeight();

    // Each paint adds only the frames the counter moved past; after a wrap the picture starts over.
    if (lastDrawnFrame < currentFrame)
    {
        for (int index = lastDrawnFrame + 1; index <= currentFrame; ++index)
            drawFrame(g, index, areaWidth, areaHeight);
    }
    else if (lastDrawnFrame > currentFrame)
    {
        g.fillAll(backgroundColour);
        for (int index = 0; index <= currentFrame; ++index)
            drawFrame(g, index, areaWidth, areaHeight);
    }

    lastDrawnFrame = currentFrame;
}

juce::Rectangle<float> GifAnimation::getFrameBounds(int index) const
{
    if (index < 0 || index >= numFrames)
        return {};

    const auto& frame = frames[static_cast<std::size_t>(index)];
    return {frame.x, frame.y, frame.width, frame.height};
}

void GifAnimation::drawFrame(juce::Graphics& g, int index, float areaWidth, float areaHeight) const
{
    const auto& frame = frames[static_cast<std::size_t>(index)];
    const juce::Rectangle<float> target(frame.x * areaWidth, frame.y * areaHeight, frame.width * areaWidth,
                                        frame.height * areaHeight);
    g.drawImage(frame.image, target, juce::RectanglePlacement::stretchToFit, false);
}
