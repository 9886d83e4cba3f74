// What the editor costs: opening its window (time, and the memory it holds while open, with the animated
// background where the build has it), one timer tick with the repaint it asks for, and one full repaint of
// the window.

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <ctime>
#include <memory>

// The editor's tick is private; the benchmark drives it as the timer would.
class EditorInspector
{
public:
    // What the timer's tick does, returning the areas it would repaint.
    static juce::RectangleList<int> advance(MoonsiftAudioProcessorEditor& editor)
    {
        return editor.advanceAnimation();
    }
    static int backgroundFrames(const MoonsiftAudioProcessorEditor& editor)
    {
        return editor.backgroundGif.getNumFrames();
    }
};

namespace
{
double heapBytesInUse()
{
    const auto info = mallinfo2();
    return (double)(info.uordblks + info.hblkhd);
}

// CPU time of the whole process, every thread's: work handed to another thread is counted too.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

std::unique_ptr<MoonsiftAudioProcessorEditor> openEditor(MoonsiftAudioProcessor& processor)
{
    return std::unique_ptr<MoonsiftAudioProcessorEditor>(
        static_cast<MoonsiftAudioProcessorEditor*>(processor.createEditor()));
}

void BM_OpenEditor(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    MoonsiftAudioProcessor processor;
    // The first window decodes the pictures into the image cache; every later one finds them there.
    openEditor(processor).reset();

    double addedBytes = 0.0;
    int frames = 0;
    for (auto _ : state)
    {
        const auto before = heapBytesInUse();
        auto editor = openEditor(processor);
        state.PauseTiming();
        addedBytes += heapBytesInUse() - before;
        frames = EditorInspector::backgroundFrames(*editor);
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["heapMiBWhileOpen"] = addedBytes / (double)state.iterations() / (1024.0 * 1024.0);
    state.counters["backgroundFrames"] = frames;
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond)->Iterations(5);

// An editor as the benchmarks paint it: the knobs shown with their readouts, after one processed block.
struct PaintedEditor
{
    PaintedEditor()
    {
        processor.prepareToPlay(48000.0, 512);
        processor.editorConnection().setKnobsShown(true);
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        editor = openEditor(processor);
        window = juce::Image(juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
        paint(editor->getLocalBounds());
    }

    // Renders what the framework would for these invalid areas: the editor and every child within them,
    // through JUCE's software renderer as on Linux (the copy to the screen is not included).
    void paint(const juce::RectangleList<int>& areas)
    {
        juce::Graphics g(window);
        if (g.reduceClipRegion(areas))
            editor->paintEntireComponent(g, false);
    }

    void tickAndPaint() { paint(EditorInspector::advance(*editor)); }

    void playOneCycle()
    {
        for (int tick = 0; tick < EditorInspector::backgroundFrames(*editor); ++tick)
            tickAndPaint();
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    MoonsiftAudioProcessor processor;
    std::unique_ptr<MoonsiftAudioProcessorEditor> editor;
    juce::Image window;
};

// Runs timer ticks for the benchmark's iterations and reports, for ticks at 50 a second, the share of one
// core they take in percent (the process's CPU time, all threads, over the time the ticks would span).
void runTicks(benchmark::State& state, PaintedEditor& painted)
{
    const auto cpuBefore = processCpuSeconds();
    for (auto _ : state)
        painted.tickAndPaint();
    const auto cpuSeconds = processCpuSeconds() - cpuBefore;
    state.counters["percentOfACoreAt50fps"] = 100.0 * cpuSeconds / ((double)state.iterations() / 50.0);
    state.counters["backgroundFrames"] = EditorInspector::backgroundFrames(*painted.editor);
}

// One timer tick as the window plays: the background moves on a frame, and what the tick asks to repaint is
// painted. The animation has run through once, so every frame has been reached before.
void BM_EditorTick(benchmark::State& state)
{
    PaintedEditor painted;
    const auto before = heapBytesInUse();
    painted.playOneCycle();
    state.counters["heapMiBAddedByACycle"] = (heapBytesInUse() - before) / (1024.0 * 1024.0);
    runTicks(state, painted);
}
BENCHMARK(BM_EditorTick)->Unit(benchmark::kMillisecond);

// The first cycle after the window opens, when each tick reaches its frame for the first time: the shipped
// animation's 265 ticks, the last of them the wrap back to frame 0. What the cycle leaves held is counted
// too.
void BM_EditorTickFirstCycle(benchmark::State& state)
{
    PaintedEditor painted;
    const auto before = heapBytesInUse();
    runTicks(state, painted);
    state.counters["heapMiBAddedByTheCycle"] = (heapBytesInUse() - before) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EditorTickFirstCycle)->Unit(benchmark::kMillisecond)->Iterations(265);

// The same in a window opened while another (of another plug-in instance) has played a cycle: it shows the
// frames from what that one kept.
void BM_EditorTickFirstCycleBesideAnother(benchmark::State& state)
{
    PaintedEditor other;
    other.playOneCycle();
    PaintedEditor painted;
    const auto before = heapBytesInUse();
    runTicks(state, painted);
    state.counters["heapMiBAddedByTheCycle"] = (heapBytesInUse() - before) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EditorTickFirstCycleBesideAnother)->Unit(benchmark::kMillisecond)->Iterations(265);

// The same in a window reopened on the same plug-in instance after its first window played a cycle and
// closed: it shows the frames from what that one kept, which the instance holds.
void BM_EditorTickFirstCycleReopened(benchmark::State& state)
{
    PaintedEditor painted;
    painted.playOneCycle();
    painted.editor.reset();
    painted.editor = openEditor(painted.processor);
    painted.paint(painted.editor->getLocalBounds());
    const auto before = heapBytesInUse();
    runTicks(state, painted);
    state.counters["heapMiBAddedByTheCycle"] = (heapBytesInUse() - before) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EditorTickFirstCycleReopened)->Unit(benchmark::kMillisecond)->Iterations(265);

// One tick followed by a repaint of the whole window, as the host may ask for at any time.
void BM_PaintWholeWindow(benchmark::State& state)
{
    PaintedEditor painted;
    painted.playOneCycle();
    for (auto _ : state)
    {
        EditorInspector::advance(*painted.editor);
        painted.paint(painted.editor->getLocalBounds());
    }
    state.counters["backgroundFrames"] = EditorInspector::backgroundFrames(*painted.editor);
}
BENCHMARK(BM_PaintWholeWindow)->Unit(benchmark::kMillisecond);
} // namespace
