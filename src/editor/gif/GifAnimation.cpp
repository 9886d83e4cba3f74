#include "GifAnimation.h"

#include "BinaryData.h"
#include "GifFrameReader.h"

#include <cstring>

namespace
{
// Unchanged pixels between two changed ones of a row are copied along with them when there are this few:
// fewer, longer runs.
constexpr int mergedGap = 8;

// The first element from `from` on, before `to`, where two rows of elements of elementBytes bytes differ
// (`to` if none). Equal bytes are passed over eight at a time.
template <size_t elementBytes> int firstDifference(const void* a, const void* b, int from, int to) noexcept
{
    const auto* first = static_cast<const juce::uint8*>(a);
    const auto* second = static_cast<const juce::uint8*>(b);
    auto byte = static_cast<size_t>(from) * elementBytes;
    const auto end = static_cast<size_t>(to) * elementBytes;

    for (; byte + 8 <= end; byte += 8)
    {
        juce::uint64 left, right;
        std::memcpy(&left, first + byte, 8);
        std::memcpy(&right, second + byte, 8);
        if (left != right)
            break;
    }
    for (; byte < end; ++byte)
        if (first[byte] != second[byte])
            return static_cast<int>(byte / elementBytes);
    return to;
}

// Calls takeRun(x, length) for each run of a row where `now` differs from `before`, runs closer than
// mergedGap joined. Within a run the elements are compared one by one without a branch on the outcome: in
// the knot's area changed and unchanged pixels are mixed too finely for a guess to pay.
template <size_t elementBytes, typename TakeRun>
void forEachChangedRun(const void* now, const void* before, int width, TakeRun&& takeRun)
{
    const auto* first = static_cast<const juce::uint8*>(now);
    const auto* second = static_cast<const juce::uint8*>(before);
    const auto differs = [&](int x)
    {
        const auto offset = static_cast<size_t>(x) * elementBytes;
        return std::memcmp(first + offset, second + offset, elementBytes) != 0;
    };

    for (auto x = firstDifference<elementBytes>(now, before, 0, width); x < width;)
    {
        auto lastChanged = x;
        for (auto next = x + 1; next < width && next - lastChanged <= mergedGap + 1; ++next)
            lastChanged = differs(next) ? next : lastChanged;
        takeRun(x, lastChanged - x + 1);
        x = firstDifference<elementBytes>(now, before, lastChanged + 1, width);
    }
}

// Writes a run of new pixels into a row of the picture and records it in the change.
void takeRun(GifFrameChange& change, juce::PixelRGB* row, int x, int y, int length,
             const juce::PixelRGB* pixels)
{
    change.runs.push_back(
        {static_cast<juce::uint16>(x), static_cast<juce::uint16>(y), static_cast<juce::uint16>(length)});
    change.pixels.insert(change.pixels.end(), pixels, pixels + length);
    std::memcpy(row + x, pixels, static_cast<size_t>(length) * sizeof(juce::PixelRGB));
    change.bounds = change.bounds.getUnion({x, y, length, 1});
}

juce::PixelRGB opaque(juce::PixelARGB colour) noexcept
{
    juce::PixelRGB pixel;
    pixel.set(colour);
    return pixel;
}
} // namespace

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
    holdsPicture = false;
    picture = {};
    pictureFrame = -1;
    changes.clear();
    checkedFrames = 0;
    input = std::make_unique<juce::MemoryInputStream>(data, numBytes, false);
    auto scanner = std::make_unique<GifFrameReader>();
    if (!scanner->open(*input))
        return;

    // The images are found without reading their codes; whether the codes hold up is checked frame by frame
    // as the counter first reaches each (frameExists()), and a frame that does not ends the animation before
    // it, as a full check here would have. That changes nothing seen as long as every image has the same
    // size, so that the frames left keep their places; otherwise all are checked now.
    backgroundColour = scanner->getBackgroundColour();
    bool sameSizes = true;
    while (!scanner->hasFinished())
    {
        const auto start = scanner->getResumePoint();
        if (scanner->findNextFrame())
        {
            const auto bounds = scanner->getImageBounds();
            frames.push_back({start, !scanner->getImageHasAlpha(), bounds.getX(), bounds.getY(),
                              bounds.getWidth(), bounds.getHeight()});
            sameSizes = sameSizes && bounds.getWidth() == frames.front().width &&
                        bounds.getHeight() == frames.front().height;
        }
    }
    reader = std::move(scanner);
    numFrames = static_cast<int>(frames.size());
    checkFramesThrough(sameSizes ? 0 : numFrames - 1);

    holdsPicture = !frames.empty();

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
    for (int index = 0; index < static_cast<int>(frames.size()); ++index)
        holdsPicture = holdsPicture && coversEverything(index);
    picture = {};
    pictureFrame = -1;
    changes.assign(holdsPicture ? frames.size() : 0, {});
    areaToRepaint = juce::Rectangle<float>(maxWidth, maxHeight).toNearestInt();

    loopStartFrame = 0;
    lastDrawnFrame = -1;
    // A reload with fewer frames must not leave the counter pointing past the end.
    if (!frameExists(currentFrame))
        currentFrame = loopStartFrame;
}

int GifAnimation::getNumFrames() const
{
    checkFramesThrough(numFrames - 1);
    return numFrames;
}

bool GifAnimation::frameExists(int index) const
{
    checkFramesThrough(index);
    return index < numFrames;
}

void GifAnimation::checkFramesThrough(int index) const
{
    while (checkedFrames <= index && checkedFrames < static_cast<int>(frames.size()))
    {
        const auto& frame = frames[static_cast<std::size_t>(checkedFrames)];
        if (reader->resumeFrom(frame.start) && reader->skipNextFrame())
            ++checkedFrames;
        else
            endFramesAt(checkedFrames);
    }
}

void GifAnimation::endFramesAt(int index) const
{
    frames.resize(static_cast<std::size_t>(index));
    if (changes.size() > frames.size())
        changes.resize(frames.size());
    numFrames = index;
}

void GifAnimation::advanceFrame()
{
    ++currentFrame;
    // Where the picture is held, decoding a frame the first time checks it too.
    const bool isUnchecked = currentFrame == checkedFrames && currentFrame < numFrames;
    if (holdsPicture && isUnchecked)
    {
        if (movePictureTo(currentFrame))
        {
            ++checkedFrames;
            return;
        }
        endFramesAt(currentFrame);
    }
    if (!frameExists(currentFrame))
        currentFrame = loopStartFrame;
    if (holdsPicture)
        movePictureTo(currentFrame);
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

    if (holdsPicture)
    {
        // Every frame covers the whole picture opaquely: the frames before the current one would leave no
        // trace, and the held picture is the current frame.
        if (lastDrawnFrame == currentFrame)
        {
            noteAreaPaintedOver(g.getClipBounds());
            return;
        }
        if (lastDrawnFrame > currentFrame)
            g.fillAll(backgroundColour);
        movePictureTo(currentFrame);
        g.drawImage(picture, {areaWidth, areaHeight}, juce::RectanglePlacement::stretchToFit, false);
        lastDrawnFrame = currentFrame;
        return;
    }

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
    if (index < 0 || !frameExists(index))
        return {};

    const auto& frame = frames[static_cast<std::size_t>(index)];
    return {frame.x, frame.y, frame.width, frame.height};
}

void GifAnimation::drawFrame(juce::Graphics& g, int index, float areaWidth, float areaHeight)
{
    // Every frame was checked before the counter reached it, so it decodes now.
    const auto& frame = frames[static_cast<std::size_t>(index)];
    if (!reader->resumeFrom(frame.start) || !reader->readNextFrame())
        return;

    const juce::Rectangle<float> target(frame.x * areaWidth, frame.y * areaHeight, frame.width * areaWidth,
                                        frame.height * areaHeight);
    g.drawImage(reader->getImage(), target, juce::RectanglePlacement::stretchToFit, false);
}

juce::Rectangle<int> GifAnimation::takeAreaToRepaint(juce::Rectangle<int> wholeArea)
{
    const auto area = areaToRepaint;
    areaToRepaint = {};
    const bool drawnAtItsOwnSize = picture.isValid() && wholeArea == picture.getBounds();
    if (!holdsPicture || !drawnAtItsOwnSize)
        return wholeArea;
    return area;
}

void GifAnimation::noteAreaPaintedOver(juce::Rectangle<int> area)
{
    areaToRepaint = areaToRepaint.getUnion(area);
}

bool GifAnimation::movePictureTo(int index)
{
    if (pictureFrame == index)
        return true;

    const int following = pictureFrame + 1 < numFrames ? pictureFrame + 1 : loopStartFrame;
    const bool isNextFrame = pictureFrame >= 0 && following == index;
    auto& change = changes[static_cast<std::size_t>(index)];
    if (isNextFrame && change.isKnown)
    {
        applyChange(change);
        areaToRepaint = areaToRepaint.getUnion(change.bounds);
        pictureFrame = index;
        return true;
    }
    return decodeIntoPicture(index, isNextFrame);
}

bool GifAnimation::decodeIntoPicture(int index, bool keepChange)
{
    // Every frame was checked before the counter reached it, so it decodes now. Frames that fill
    // every pixel row after row are compared with the picture as palette indices, eight at a time, where the
    // palette is the same as the picture's; colours are looked up only for the pixels that changed.
    const auto& frame = frames[static_cast<std::size_t>(index)];
    if (!reader->resumeFrom(frame.start) || !reader->readNextFrameIndices())
        return false;

    const auto size = reader->getImageBounds().toNearestInt();
    const auto width = size.getWidth();
    const auto height = size.getHeight();
    const auto pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!picture.isValid() || picture.getWidth() != width || picture.getHeight() != height)
    {
        // A software image holds RGB pixels side by side on every platform, so changes are plain copies.
        picture = juce::Image(juce::Image::RGB, width, height, true, juce::SoftwareImageType());
        pictureIndices.clear();
        keepChange = false;
    }

    GifFrameChange change;
    const juce::Image::BitmapData target(picture, juce::Image::BitmapData::readWrite);
    const auto targetRow = [&](int y) { return reinterpret_cast<juce::PixelRGB*>(target.getLinePointer(y)); };

    const bool rowAfterRow = !reader->getImageIsInterlaced() && reader->getDecodedPixelCount() == pixelCount;
    if (rowAfterRow)
    {
        const auto* indices = reader->getIndices();
        const auto& palette = reader->getPalette();
        const bool samePalette = pictureIndices.size() == pixelCount &&
                                 std::memcmp(palette.data(), picturePalette.data(), sizeof(palette)) == 0;
        std::vector<juce::PixelRGB> colours(static_cast<size_t>(width));
        for (int y = 0; y < height; ++y)
        {
            const auto* rowIndices = indices + static_cast<size_t>(y) * static_cast<size_t>(width);
            auto* row = targetRow(y);
            if (samePalette)
            {
                const auto* before =
                    pictureIndices.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
                forEachChangedRun<1>(rowIndices, before, width,
                                     [&](int x, int length)
                                     {
                                         for (int i = 0; i < length; ++i)
                                             colours[static_cast<size_t>(i)] =
                                                 opaque(palette[rowIndices[x + i]]);
                                         takeRun(change, row, x, y, length, colours.data());
                                     });
            }
            else
            {
                for (int x = 0; x < width; ++x)
                    colours[static_cast<size_t>(x)] = opaque(palette[rowIndices[x]]);
                forEachChangedRun<sizeof(juce::PixelRGB)>(
                    colours.data(), row, width,
                    [&](int x, int length) { takeRun(change, row, x, y, length, colours.data() + x); });
            }
        }
        pictureIndices.assign(indices, indices + pixelCount);
        picturePalette = palette;
    }
    else
    {
        // Interlaced or cut short: the reader paints the frame, and the picture takes its pixels.
        pictureIndices.clear();
        if (!reader->resumeFrom(frame.start) || !reader->readNextFrame())
            return false;
        const juce::Image::BitmapData source(reader->getImage(), juce::Image::BitmapData::readOnly);
        std::vector<juce::PixelRGB> colours(static_cast<size_t>(width));
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
                colours[static_cast<size_t>(x)] = opaque(source.getPixelColour(x, y).getPixelARGB());
            auto* row = targetRow(y);
            forEachChangedRun<sizeof(juce::PixelRGB)>(
                colours.data(), row, width,
                [&](int x, int length) { takeRun(change, row, x, y, length, colours.data() + x); });
        }
    }

    areaToRepaint = areaToRepaint.getUnion(keepChange ? change.bounds : picture.getBounds());
    if (keepChange)
    {
        change.isKnown = true;
        change.runs.shrink_to_fit();
        change.pixels.shrink_to_fit();
        changes[static_cast<std::size_t>(index)] = std::move(change);
    }
    pictureFrame = index;
    return true;
}

void GifAnimation::applyChange(const GifFrameChange& change)
{
    const juce::Image::BitmapData target(picture, juce::Image::BitmapData::writeOnly);
    const auto* pixels = change.pixels.data();
    for (const auto& run : change.runs)
    {
        std::memcpy(target.getPixelPointer(run.x, run.y), pixels, run.length * sizeof(juce::PixelRGB));
        pixels += run.length;
    }
}
