#include "GifAnimation.h"

#include "BinaryData.h"
#include "GifFrameReader.h"

#include <cstring>

namespace
{
constexpr juce::uint64 lowBits = 0x0101010101010101u;
constexpr juce::uint64 highBits = 0x8080808080808080u;

// Writes eight palette indices over eight pixels of a row, leaving those under the transparent index as they
// are. Where the frame moves all eight are colours, stored four bytes at a time (packed holds each with a
// spare fourth byte), each store's fourth byte overwritten by the next pixel and the last stored exactly;
// only at the edges of runs are the pixels picked one by one.
void layEight(juce::PixelRGB* line, juce::uint64 eight, juce::uint64 eightTransparent,
              const std::array<juce::PixelRGB, 256>& colours,
              const std::array<juce::uint32, 256>& packed) noexcept
{
    static_assert(sizeof(juce::PixelRGB) == 3, "the picture's pixels sit side by side");
    juce::uint8 indices[8];
    std::memcpy(indices, &eight, sizeof(indices));
    // The top bit of each byte that is not the transparent index (the bytes are in memory order).
    const auto differs = eight ^ eightTransparent;
    auto opaque = (((differs & ~highBits) + ~highBits) | differs) & highBits;
    if (opaque == highBits)
    {
        auto* bytes = reinterpret_cast<juce::uint8*>(line);
        for (int i = 0; i < 7; ++i)
            std::memcpy(bytes + 3 * i, &packed[indices[i]], sizeof(juce::uint32));
        line[7] = colours[indices[7]];
        return;
    }
    for (; opaque != 0; opaque &= opaque - 1)
    {
        const auto at = __builtin_ctzll(opaque) / 8;
        line[at] = colours[indices[at]];
    }
}

// Gathers a row of palette indices eight at a time: where the frame stands still that is a run of the
// transparent index, passed over, and each other group goes to `eights`, after the `numEights` already there,
// in runs that start in `runs` after `numRuns`, each run's count holding for now where its groups start among
// the eights (countGroupsInRuns() turns that into counts). No branch depends on the pixels: which groups
// stand still follows no pattern a branch predictor could learn, and laying the gathered groups afterwards
// costs what a later cycle's tick pays. Both stores take one spare entry past what they keep. Returns the
// columns the groups cover, to within a group of eight.
juce::Range<int> gatherRow(const juce::uint8* row, int count, juce::uint64 eightTransparent,
                           juce::uint64* eights, size_t& numEights, GifGroupRun* runs, size_t& numRuns,
                           juce::uint32 rowPlace) noexcept
{
    const auto runsBefore = numRuns;
    size_t previousKept = 0;
    const auto gather = [&](juce::uint64 eight, int x)
    {
        // Counted in integers, which the compiler keeps from turning into branches.
        const size_t isKept = eight != eightTransparent ? 1u : 0u;
        eights[numEights] = eight;
        runs[numRuns] = {rowPlace + static_cast<juce::uint32>(x), static_cast<juce::uint32>(numEights)};
        numRuns += isKept & (previousKept ^ 1u);
        numEights += isKept;
        previousKept = isKept;
    };
    int x = 0;
    for (; x + 8 <= count; x += 8)
    {
        juce::uint64 eight;
        std::memcpy(&eight, row + x, sizeof(eight));
        gather(eight, x);
    }
    if (x < count)
    {
        // The last group of a row is filled up with the transparent index.
        auto eight = eightTransparent;
        std::memcpy(&eight, row + x, static_cast<size_t>(count - x));
        gather(eight, x);
    }
    if (numRuns == runsBefore)
        return {};
    // From the start of the row's first run to the end of its last, whose groups reach the last kept.
    const auto columnOf = [&](const GifGroupRun& run) { return static_cast<int>(run.place - rowPlace); };
    const auto& last = runs[numRuns - 1];
    const auto lastEnd = columnOf(last) + 8 * static_cast<int>(numEights - last.groups);
    return {columnOf(runs[runsBefore]), juce::jmin(lastEnd, count)};
}

// The runs gathered by gatherRow() hold where their groups start; each gets its count instead.
void countGroupsInRuns(GifGroupRun* runs, size_t numRuns, size_t numEights) noexcept
{
    for (size_t run = 0; run < numRuns; ++run)
    {
        const auto nextStart =
            run + 1 < numRuns ? runs[run + 1].groups : static_cast<juce::uint32>(numEights);
        runs[run].groups = nextStart - runs[run].groups;
    }
}

// Copies an area of the picture to pixels kept row after row, and back.
void copyRows(const juce::Image::BitmapData& picture, juce::PixelRGB* kept,
              juce::Rectangle<int> area) noexcept
{
    const auto rowBytes = static_cast<size_t>(area.getWidth()) * sizeof(juce::PixelRGB);
    for (int y = area.getY(); y < area.getBottom(); ++y, kept += area.getWidth())
        std::memcpy(kept, picture.getPixelPointer(area.getX(), y), rowBytes);
}

void copyRows(const juce::PixelRGB* kept, const juce::Image::BitmapData& picture,
              juce::Rectangle<int> area) noexcept
{
    const auto rowBytes = static_cast<size_t>(area.getWidth()) * sizeof(juce::PixelRGB);
    for (int y = area.getY(); y < area.getBottom(); ++y, kept += area.getWidth())
        std::memcpy(picture.getPixelPointer(area.getX(), y), kept, rowBytes);
}

// Writes a frame's kept groups over the picture.
void layGroups(const juce::Image::BitmapData& target, const GifFrameGroups& kept,
               const std::array<juce::uint32, 256>& packed) noexcept
{
    const auto* eight = kept.eights.data();
    for (const auto& run : kept.runs)
    {
        auto* line = reinterpret_cast<juce::PixelRGB*>(
            target.getPixelPointer(static_cast<int>(run.place & 0xffff), static_cast<int>(run.place >> 16)));
        for (juce::uint32 group = 0; group < run.groups; ++group, line += 8)
            layEight(line, *eight++, kept.eightTransparent, kept.colours, packed);
    }
}

std::array<juce::uint32, 256> packedColours(const std::array<juce::PixelRGB, 256>& colours) noexcept
{
    std::array<juce::uint32, 256> packed{};
    for (size_t entry = 0; entry < colours.size(); ++entry)
        std::memcpy(&packed[entry], &colours[entry], sizeof(juce::PixelRGB));
    return packed;
}

// The area to repaint for the columns written in each row from top on: one rectangle, or two, one above the
// other, where that covers less. Below the turning knot only its reflection changes, in a narrow strip, and
// the wordmarks drawn there cost the most to repaint. More rectangles would cost more than they save: the
// renderer clips each picture it draws to the area line by line, and every narrower part adds to that.
juce::RectangleList<int> coverRows(const std::vector<juce::Range<int>>& columns, int left, int top)
{
    const auto rows = static_cast<int>(columns.size());
    // The columns from the first row to each row, and from each row to the last.
    std::vector<juce::Range<int>> above(columns.size() + 1), below(columns.size() + 1);
    std::vector<int> firstRowAbove(columns.size() + 1, -1), lastRowBelow(columns.size() + 1, -1);
    for (int row = 0; row < rows; ++row)
    {
        const auto& written = columns[static_cast<size_t>(row)];
        auto& next = above[static_cast<size_t>(row + 1)];
        next = above[static_cast<size_t>(row)];
        firstRowAbove[static_cast<size_t>(row + 1)] = firstRowAbove[static_cast<size_t>(row)];
        if (!written.isEmpty())
        {
            next = next.isEmpty() ? written : next.getUnionWith(written);
            if (firstRowAbove[static_cast<size_t>(row + 1)] < 0)
                firstRowAbove[static_cast<size_t>(row + 1)] = row;
        }
    }
    for (int row = rows - 1; row >= 0; --row)
    {
        const auto& written = columns[static_cast<size_t>(row)];
        auto& next = below[static_cast<size_t>(row)];
        next = below[static_cast<size_t>(row + 1)];
        lastRowBelow[static_cast<size_t>(row)] = lastRowBelow[static_cast<size_t>(row + 1)];
        if (!written.isEmpty())
        {
            next = next.isEmpty() ? written : next.getUnionWith(written);
            if (lastRowBelow[static_cast<size_t>(row)] < 0)
                lastRowBelow[static_cast<size_t>(row)] = row;
        }
    }

    // The rows [first, split) in one rectangle and [split, last] in the other.
    const auto rectangle = [&](juce::Range<int> span, int firstRow, int endRow) {
        return juce::Rectangle<int>(left + span.getStart(), top + firstRow, span.getLength(),
                                    endRow - firstRow);
    };
    const auto lastRow = lastRowBelow[0];
    if (lastRow < 0)
        return {};
    const auto firstRow = firstRowAbove[static_cast<size_t>(rows)];
    auto best = juce::RectangleList<int>(rectangle(above[static_cast<size_t>(rows)], firstRow, lastRow + 1));
    auto bestArea = best.getBounds().getWidth() * best.getBounds().getHeight();
    for (int split = firstRow + 1; split <= lastRow; ++split)
    {
        const auto& upper = above[static_cast<size_t>(split)];
        const auto& lower = below[static_cast<size_t>(split)];
        const auto splitArea =
            upper.getLength() * (split - firstRow) + lower.getLength() * (lastRow + 1 - split);
        if (splitArea < bestArea)
        {
            bestArea = splitArea;
            best.clear();
            best.add(rectangle(upper, firstRow, split));
            best.add(rectangle(lower, split, lastRow + 1));
        }
    }
    return best;
}
} // namespace

void GifAnimation::load()
{
#if MOONSIFT_ANIMATED_BACKGROUND
    // The embedded file is static data: it is read in place. What one window keeps of its frames serves every
    // other window (one per plug-in instance, and a host may run many) for as long as one of them is open or
    // someone holds it (see shareWhatIsKept()): one store, however many instances.
    ownBytes.reset();
    loadFromBytes(BinaryData::ThreeJS6_gif, static_cast<std::size_t>(BinaryData::ThreeJS6_gifSize));
    static std::weak_ptr<std::vector<GifFrameGroups>> embeddedFramesKept;
    const auto shared = embeddedFramesKept.lock();
    if (shared != nullptr && keptGroups != nullptr && shared->size() == keptGroups->size())
        keptGroups = shared;
    else
        embeddedFramesKept = keptGroups;
#endif
}

std::shared_ptr<const void> GifAnimation::shareWhatIsKept() const
{
    return keptGroups;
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
    keptGroups.reset();
    checkedFrames = 0;
    input = std::make_unique<juce::MemoryInputStream>(data, numBytes, false);
    auto scanner = std::make_unique<GifFrameReader>();
    if (!scanner->open(*input))
        return;

    // The images are found without reading their codes; whether the codes hold up is checked frame by frame
    // as the counter first reaches each (frameExists()), and a frame that does not ends the animation before
    // it, as a full check here would have. That changes nothing seen as long as the first image is the widest
    // and the tallest, so that the frames left keep their places however few they are; otherwise all are
    // checked now.
    backgroundColour = scanner->getBackgroundColour();
    bool firstIsLargest = true;
    while (!scanner->hasFinished())
    {
        const auto start = scanner->getResumePoint();
        if (scanner->findNextFrame())
        {
            const auto bounds = scanner->getImageBounds();
            frames.push_back({start, !scanner->getImageHasAlpha(), bounds.getX(), bounds.getY(),
                              bounds.getWidth(), bounds.getHeight()});
            firstIsLargest = firstIsLargest && bounds.getWidth() <= frames.front().width &&
                             bounds.getHeight() <= frames.front().height;
        }
    }
    reader = std::move(scanner);
    numFrames = static_cast<int>(frames.size());
    checkFramesThrough(firstIsLargest ? 0 : numFrames - 1);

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
    holdsPicture = !frames.empty() && coversEverything(0);
    if (holdsPicture)
        keptGroups = std::make_shared<std::vector<GifFrameGroups>>(frames.size());
    pictureBounds = juce::Rectangle<float>(maxWidth, maxHeight).toNearestInt();
    areaToRepaint = pictureBounds;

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
        // The held picture is what drawing every frame up to the current one leaves.
        if (lastDrawnFrame == currentFrame)
        {
            noteAreaPaintedOver(g.getClipBounds());
            return;
        }
        if (lastDrawnFrame > currentFrame)
            g.fillAll(backgroundColour);
        movePictureTo(currentFrame);
        const bool atItsOwnSize = area.withZeroOrigin() == picture.getBounds().toFloat();
        if (atItsOwnSize)
        {
            // Only the part within the clip: the renderer intersects the whole area of an image it draws
            // with the clip, line by line.
            const auto shown = g.getClipBounds().getIntersection(picture.getBounds());
            g.drawImageAt(picture.getClippedImage(shown), shown.getX(), shown.getY());
        }
        else
        {
            g.drawImage(picture, {areaWidth, areaHeight}, juce::RectanglePlacement::stretchToFit, false);
        }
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

bool GifAnimation::drawCoversArea(juce::Graphics& g, juce::Rectangle<float> area) const
{
    // The held picture is opaque and is drawn over the whole area at its own size, unless the frame it shows
    // was drawn already. Drawn at another size or onto a scaled context its edges would be blended with what
    // is under them.
    return holdsPicture && lastDrawnFrame != currentFrame && area == pictureBounds.toFloat() &&
           g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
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

juce::RectangleList<int> GifAnimation::takeAreaToRepaint(juce::Rectangle<int> wholeArea)
{
    juce::RectangleList<int> area;
    area.swapWith(areaToRepaint);
    const bool drawnAtItsOwnSize = picture.isValid() && wholeArea == picture.getBounds();
    if (!holdsPicture || !drawnAtItsOwnSize)
        return wholeArea;
    return area;
}

void GifAnimation::noteAreaPaintedOver(juce::Rectangle<int> area)
{
    areaToRepaint.add(area);
}

bool GifAnimation::movePictureTo(int index)
{
    if (pictureFrame == index)
        return true;

    // The picture moves on from the frame it shows, or, when the counter went back (the wrap), starts over
    // from the last frame up to index that covers all of it (frame 0 at the latest).
    auto first = pictureFrame + 1;
    if (pictureFrame < 0 || index < first)
    {
        first = index;
        while (first > 0 && !coversEverything(first))
            --first;
    }
    for (auto frame = first; frame <= index; ++frame)
        if (!layFrameOnPicture(frame))
            return false;
    return true;
}

bool GifAnimation::layFrameOnPicture(int index)
{
    if (!picture.isValid())
        // A software image holds RGB pixels side by side on every platform.
        picture = juce::Image(juce::Image::RGB, pictureBounds.getWidth(), pictureBounds.getHeight(), true,
                              juce::SoftwareImageType());

    auto& kept = (*keptGroups)[static_cast<std::size_t>(index)];
    if (kept.isKnown)
    {
        const juce::Image::BitmapData target(picture, juce::Image::BitmapData::readWrite);
        if (kept.pixels.empty())
            layGroups(target, kept, packedColours(kept.colours));
        else
            copyRows(kept.pixels.data(), target, kept.repaint.getBounds());
        areaToRepaint.add(kept.repaint);
        pictureFrame = index;
        return true;
    }

    // Every frame was checked before the counter reached it, so it decodes now.
    const auto& frame = frames[static_cast<std::size_t>(index)];
    if (!reader->resumeFrom(frame.start) || !reader->readNextFrameIndices())
        return false;

    const auto bounds = reader->getImageBounds().toNearestInt();
    const auto area = bounds.getIntersection(picture.getBounds());
    const auto pixelCount = static_cast<size_t>(bounds.getWidth()) * static_cast<size_t>(bounds.getHeight());
    if (!reader->getImageIsInterlaced() && reader->getDecodedPixelCount() == pixelCount)
    {
        const juce::Image::BitmapData target(picture, juce::Image::BitmapData::readWrite);
        std::array<juce::PixelRGB, 256> colours;
        for (size_t entry = 0; entry < colours.size(); ++entry)
            colours[entry].set(reader->getPalette()[entry]);
        const auto packed = packedColours(colours);
        const auto transparentIndex = reader->getTransparentIndex();
        const auto rowOf = [&](int y)
        {
            return reader->getIndices() +
                   static_cast<size_t>(y - bounds.getY()) * static_cast<size_t>(bounds.getWidth()) +
                   static_cast<size_t>(area.getX() - bounds.getX());
        };
        if (transparentIndex < 0)
        {
            // A frame that covers the picture is not kept: it is decoded each time.
            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                const auto* row = rowOf(y);
                auto* line = reinterpret_cast<juce::PixelRGB*>(target.getPixelPointer(area.getX(), y));
                for (int x = 0; x < area.getWidth(); ++x)
                    line[x] = colours[row[x]];
            }
            if (index == 0)
            {
                kept.pixels.resize(static_cast<size_t>(area.getWidth()) *
                                   static_cast<size_t>(area.getHeight()));
                copyRows(target, kept.pixels.data(), area);
                kept.repaint = area;
                kept.isKnown = true;
            }
            areaToRepaint.add(area);
            pictureFrame = index;
            return true;
        }

        // The groups gather in storage kept from frame to frame, and the frame's own takes only their size.
        const auto rows = static_cast<size_t>(area.getHeight());
        const auto most = rows * static_cast<size_t>((area.getWidth() + 7) / 8) + 1;
        if (groupsBeingKept.eights.size() < most)
        {
            groupsBeingKept.eights.resize(most);
            groupsBeingKept.runs.resize(most);
        }
        kept.eightTransparent = lowBits * static_cast<juce::uint8>(transparentIndex);
        writtenColumns.resize(rows);
        size_t numEights = 0;
        size_t numRuns = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            writtenColumns[static_cast<size_t>(y - area.getY())] =
                gatherRow(rowOf(y), area.getWidth(), kept.eightTransparent, groupsBeingKept.eights.data(),
                          numEights, groupsBeingKept.runs.data(), numRuns,
                          static_cast<juce::uint32>(y) << 16 | static_cast<juce::uint32>(area.getX()));
        countGroupsInRuns(groupsBeingKept.runs.data(), numRuns, numEights);
        kept.colours = colours;
        kept.eights.assign(groupsBeingKept.eights.begin(),
                           groupsBeingKept.eights.begin() + static_cast<std::ptrdiff_t>(numEights));
        kept.runs.assign(groupsBeingKept.runs.begin(),
                         groupsBeingKept.runs.begin() + static_cast<std::ptrdiff_t>(numRuns));
        kept.repaint = coverRows(writtenColumns, area.getX(), area.getY());
        kept.isKnown = true;
        layGroups(target, kept, packed);
        areaToRepaint.add(kept.repaint);
    }
    else
    {
        // Interlaced or cut short: the reader paints the frame, and it is drawn as a paint would draw it.
        if (!reader->resumeFrom(frame.start) || !reader->readNextFrame())
            return false;
        juce::Graphics g(picture);
        g.drawImageAt(reader->getImage(), bounds.getX(), bounds.getY());
        areaToRepaint.add(area);
    }

    pictureFrame = index;
    return true;
}
