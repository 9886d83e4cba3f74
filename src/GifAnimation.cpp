#include "GifAnimation.h"

#include "BinaryData.h"
#include "GifFrameReader.h"

void GifAnimation::load()
{
#if MOONSIFT_ANIMATED_BACKGROUND
    // The embedded file is static data: it is read in place.
    ownBytes.reset();
    loadFromBytes(BinaryData::ThreeJS6_gif, static_cast<std::size_t>(BinaryData::ThreeJS6_gifSize));
#endif
}

void GifAnimation::loadFromMemory(const void* data, std::size_t numBytes)
{
    // The frames are decoded while they are drawn, long after the caller's bytes may be gone.
    juce::MemoryBlock copy(data, numBytes);
    ownBytes.swapWith(copy);
    loadFromBytes(ownBytes.getData(), ownBytes.getSize());
}

void GifAnimation::loadFromBytes(const void* data, std::size_t numBytes)
{
    frames.clear();
    reader.reset();
    input = std::make_unique<juce::MemoryInputStream>(data, numBytes, false);
    auto scanner = std::make_unique<GifFrameReader>();
    if (!scanner->open(*input))
        return;

    backgroundColour = scanner->getBackgroundColour();
    while (!scanner->hasFinished())
    {
        const auto start = scanner->getResumePoint();
        if (scanner->skipNextFrame())
        {
            const auto bounds = scanner->getImageBounds();
            frames.push_back({start, !scanner->getImageHasAlpha(), bounds.getX(), bounds.getY(),
                              bounds.getWidth(), bounds.getHeight()});
        }
    }
    reader = std::move(scanner);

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
    int first = lastDrawnFrame + 1;
    if (lastDrawnFrame > currentFrame)
    {
        g.fillAll(backgroundColour);
        first = 0;
    }

    if (lastDrawnFrame != currentFrame)
    {
        // Frames that a later opaque full-area frame of the same paint paints over would leave no trace:
        // they are not decoded at all.
        for (int index = currentFrame; index > first; --index)
            if (coversEverything(index))
            {
                first = index;
                break;
            }
        for (int index = first; index <= currentFrame; ++index)
            drawFrame(g, index, areaWidth, areaHeight);
    }

    lastDrawnFrame = currentFrame;
}

bool GifAnimation::coversEverything(int index) const noexcept
{
    const auto& frame = frames[static_cast<std::size_t>(index)];
    return frame.isOpaque && frame.x == 0.0f && frame.y == 0.0f && frame.width == 1.0f &&
           frame.height == 1.0f;
}

juce::Rectangle<float> GifAnimation::getFrameBounds(int index) const
{
    if (index < 0 || index >= numFrames)
        return {};

    const auto& frame = frames[static_cast<std::size_t>(index)];
    return {frame.x, frame.y, frame.width, frame.height};
}

void GifAnimation::drawFrame(juce::Graphics& g, int index, float areaWidth, float areaHeight)
{
    // Every frame was checked when the animation was loaded, so it decodes again now.
    const auto& frame = frames[static_cast<std::size_t>(index)];
    if (!reader->resumeFrom(frame.start) || !reader->readNextFrame())
        return;

    const juce::Rectangle<float> target(frame.x * areaWidth, frame.y * areaHeight, frame.width * areaWidth,
                                        frame.height * areaHeight);
    g.drawImage(reader->getImage(), target, juce::RectanglePlacement::stretchToFit, false);
}
