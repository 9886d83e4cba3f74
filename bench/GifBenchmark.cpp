#include "GifAnimation.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
// Bytes the heap hands out right now, including the large blocks it maps on its own.
double heapInUse()
{
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Opening the editor: decode every frame of the embedded animation.
void loadEmbeddedAnimation(benchmark::State& state)
{
    double heldBytes = 0.0;
    int frames = 0;
    for (auto _ : state)
    {
        const auto before = heapInUse();
        GifAnimation animation;
        animation.load();
        heldBytes = heapInUse() - before;
        frames = animation.getNumFrames();
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = frames;
    state.counters["heldBytes"] =
        benchmark::Counter(heldBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}
BENCHMARK(loadEmbeddedAnimation)->Unit(benchmark::kMillisecond)->Iterations(3);

// One editor paint of the background: the timer has moved the counter one frame on.
void drawOneFrame(benchmark::State& state)
{
    GifAnimation animation;
    animation.load();
    juce::Image window(juce::Image::ARGB, 720, 405, true);
    juce::Graphics g(window);
    const auto area = window.getBounds().toFloat();
    animation.draw(g, area);

    for (auto _ : state)
    {
        animation.advanceFrame();
        animation.draw(g, area);
    }
    state.counters["frames"] = animation.getNumFrames();
}
BENCHMARK(drawOneFrame)->Unit(benchmark::kMicrosecond);
} // namespace
