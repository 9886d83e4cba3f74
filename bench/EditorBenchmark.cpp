// What the editor costs: opening its window (time, and the memory it holds while open, with the animated
// background where the build has it), and one full repaint of the window as the 20 ms timer asks for it.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

// The editor's tick is private; the benchmark drives it as the timer would.
class EditorInspector
{
public:
    static void tick(MoonsiftAudioProcessorEditor& editor) { editor.timerCallback(); }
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

// One timer tick and the full repaint it asks for: the editor, the knobs with their readouts, the buttons and
// the preset box, rendered by JUCE's software renderer as on Linux (the copy to the screen is not included).
void BM_PaintWholeWindow(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    MoonsiftAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    processor.knobsShown = true;
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    auto editor = openEditor(processor);

    juce::Image window(juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
    for (auto _ : state)
    {
        EditorInspector::tick(*editor);
        juce::Graphics g(window);
        editor->paintEntireComponent(g, false);
    }
    // At 50 paints a second, the share of one core the painting takes.
    state.counters["coreShareAt50fps"] = benchmark::Counter(
        (double)state.iterations() / 50.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["backgroundFrames"] = EditorInspector::backgroundFrames(*editor);
}
BENCHMARK(BM_PaintWholeWindow)->Unit(benchmark::kMillisecond);
} // namespace
