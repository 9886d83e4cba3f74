#include "BinaryData.h"
#include "editor/gif/GifAnimation.h"
#include "editor/gif/GifFrameReader.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace
{
// Bytes the heap hands out right now, including the large blocks it maps on its own.
double heapInUse()
{
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Opening the editor: find the frames of the embedded animation.
void loadEmbeddedAnimation(benchmark::State& state)
{
    double heldBytes = 0.0;
    int frames = 0;
    for (auto _ : state)
    {
        const auto before = heapInUse();
        GifAnimation animation;
        animation.load();
        state.PauseTiming();
        heldBytes = heapInUse() - before;
        // Counting the frames checks those the animation would check as it plays.
        frames = animation.getNumFrames();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["heldBytes"] =
        benchmark::Counter(heldBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}
BENCHMARK(loadEmbeddedAnimation)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading the embedded file's frames in turn, and over again, one frame an iteration.
template <bool (GifFrameReader::*readFrame)()> void readFramesInTurn(benchmark::State& state)
{
    juce::MemoryInputStream input(BinaryData::ThreeJS6_gif, static_cast<size_t>(BinaryData::ThreeJS6_gifSize),
                                  false);
    GifFrameReader reader;
    reader.open(input);
    const auto firstFrame = reader.getResumePoint();
    for (auto _ : state)
        if (!(reader.*readFrame)())
        {
            reader.resumeFrom(firstFrame);
            (reader.*readFrame)();
        }
}

// Decoding one frame into pixels.
void decodeOneFrame(benchmark::State& state)
{
    readFramesInTurn<&GifFrameReader::readNextFrame>(state);
}
BENCHMARK(decodeOneFrame)->Unit(benchmark::kMicrosecond);

// One frame's palette indices, as the held picture's first cycle decodes them: most frames are the changed
// rectangle only.
void decodeOneFrameIndices(benchmark::State& state)
{
    readFramesInTurn<&GifFrameReader::readNextFrameIndices>(state);
}
BENCHMARK(decodeOneFrameIndices)->Unit(benchmark::kMicrosecond);

// The background's first cycle without the paints: each tick reaches its frame for the first time, decodes
// it and lays it on the held picture. A fresh animation each iteration, so nothing kept from the last one.
void firstCycleWithoutPainting(benchmark::State& state)
{
    int frames = 0;
    for (auto _ : state)
    {
        GifAnimation animation;
        animation.load();
        frames = 0;
        do
        {
            animation.advanceFrame();
            ++frames;
        } while (animation.getCurrentFrame() != 0);
    }
    state.counters["frames"] = frames;
}
BENCHMARK(firstCycleWithoutPainting)->Unit(benchmark::kMillisecond);

// One tick of the background and the paint of what it changed, once every frame has been reached (the
// editor's own benchmarks add the rest of the window).
void advanceAndDrawOneFrame(benchmark::State& state)
{
    GifAnimation animation;
    animation.load();
    juce::Image window(juce::Image::RGB, 720, 405, true);
    const auto area = window.getBounds().toFloat();
    const auto tick = [&]
    {
        animation.advanceFrame();
        juce::Graphics g(window);
        if (g.reduceClipRegion(animation.takeAreaToRepaint(window.getBounds())))
            animation.draw(g, area);
    };
    for (int frame = 0; frame < animation.getNumFrames(); ++frame)
        tick();

    for (auto _ : state)
        tick();
    state.counters["frames"] = animation.getNumFrames();
}
BENCHMARK(advanceAndDrawOneFrame)->Unit(benchmark::kMicrosecond);
} // namespace
