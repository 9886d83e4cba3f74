// What one instance costs: real-time factors (seconds of stereo audio processed per second of one core) of
// the whole processBlock at each sample rate and for each preset, the same work side by side with the
// Rubber Band library's real-time pitch shifter transposing the same signal by the same ratios, and side by
// side with the tests' plain reference engine.

#include "BenchmarkSignals.h"
#include "dsp/PitchShifter.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Presets.h"

#include <benchmark/benchmark.h>

#if MOONSIFT_HAS_RUBBERBAND
#include <rubberband/RubberBandStretcher.h>
#endif
#if MOONSIFT_HAS_REFERENCE_ENGINE
#include "ReferenceEngine.h"
#endif

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
using BenchmarkSignals::blockSize;
using BenchmarkSignals::channels;
using BenchmarkSignals::noiseBlock;
constexpr double defaultRate = 48000.0;

void setParameter(MoonsiftAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

// A stereo processor prepared for the rate, at its defaults or at a preset's values.
std::unique_ptr<MoonsiftAudioProcessor> preparedProcessor(double sampleRate, const Preset* preset = nullptr)
{
    auto processor = std::make_unique<MoonsiftAudioProcessor>();
    if (preset != nullptr)
    {
        for (const auto& [id, value] : presetValues(*preset))
            setParameter(*processor, id, value);
    }
    processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    return processor;
}

float defaultOf(const char* id)
{
    for (const auto& spec : parameterTable)
        if (juce::String(spec.id) == id)
            return spec.defaultValue;
    return 0.0f;
}

// The pitch shifter's ratio for a pitch: whole samples per 64-sample hop.
double shiftRatioFor(float semitones)
{
    return std::round(std::pow(2.0, semitones / 12.0) * 64.0) / 64.0;
}

void runBlocks(benchmark::State& state, MoonsiftAudioProcessor& processor, double sampleRate)
{
    const auto input = noiseBlock();
    auto block = input;
    juce::dsp::AudioBlock<float> shifterBlock(block);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        block.makeCopyOf(input, true);
        processor.processBlock(block, midi);
        benchmark::DoNotOptimize(block.getReadPointer(0));
    }
    BenchmarkSignals::reportRealTimeFactor(state, sampleRate);
}

// Default parameters at 44.1, 48 and 96 kHz.
void processBlockAtRate(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto sampleRate = (double)state.range(0);
    const auto processor = preparedProcessor(sampleRate);
    runBlocks(state, *processor, sampleRate);
}
BENCHMARK(processBlockAtRate)->Arg(44100)->Arg(48000)->Arg(96000);

// Each of the nine presets at 48 kHz.
void processBlockPreset(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& preset = presetTable[(size_t)state.range(0)];
    state.SetLabel(preset.name);
    const auto processor = preparedProcessor(defaultRate, &preset);
    runBlocks(state, *processor, defaultRate);
}
BENCHMARK(processBlockPreset)->DenseRange(0, (int)presetTable.size() - 1);

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1.0e-9 * (double)now.tv_nsec;
}

#if MOONSIFT_HAS_RUBBERBAND
// The library's real-time shifter, one mono stretcher per side so that each side gets its own ratio as ours
// does.
class RubberBandPair
{
public:
    RubberBandPair(double sampleRate, double leftRatio, double rightRatio, bool finerEngine)
    {
        using Stretcher = RubberBand::RubberBandStretcher;
        const auto options =
            Stretcher::OptionProcessRealTime | (finerEngine ? Stretcher::OptionEngineFiner : 0);
        for (const auto ratio : {leftRatio, rightRatio})
        {
            auto stretcher = std::make_unique<Stretcher>((size_t)sampleRate, 1, options, 1.0, ratio);
            stretcher->setMaxProcessSize(blockSize);
            sides.push_back(std::move(stretcher));
        }
        retrieved.assign((size_t)blockSize, 0.0f);
    }

    // Feeds one block of each side in and takes out what the stretchers have ready.
    void process(const juce::AudioBuffer<float>& block)
    {
        for (size_t side = 0; side < sides.size(); ++side)
        {
            const float* input = block.getReadPointer((int)side);
            sides[side]->process(&input, (size_t)block.getNumSamples(), false);
            float* output = retrieved.data();
            for (auto ready = sides[side]->available(); ready > 0; ready = sides[side]->available())
                sides[side]->retrieve(&output, (size_t)juce::jmin(ready, blockSize));
            benchmark::DoNotOptimize(retrieved.data());
        }
    }

private:
    std::vector<std::unique_ptr<RubberBand::RubberBandStretcher>> sides;
    std::vector<float> retrieved;
};

// The same blocks through our processBlock, our pitch shifter alone and the library's shifter, in turn, so
// that all three see the same machine state; range(0) picks the library's engine (0 faster, 1 finer).
void versusRubberBand(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bool finer = state.range(0) != 0;
    state.SetLabel(finer ? "finer engine" : "faster engine");

    const auto pitchLeft = defaultOf(ParameterIds::pitchLeft);
    const auto pitchRight = defaultOf(ParameterIds::pitchRight);
    const auto processor = preparedProcessor(defaultRate);
    PitchShifter shifter;
    shifter.prepare({defaultRate, (juce::uint32)blockSize, (juce::uint32)channels});
    RubberBandPair library(defaultRate, shiftRatioFor(pitchLeft), shiftRatioFor(pitchRight), finer);

    const auto input = noiseBlock();
    auto block = input;
    juce::dsp::AudioBlock<float> shifterBlock(block);
    juce::MidiBuffer midi;
    // Past the library's start-up, whose first blocks produce nothing.
    for (int warmUp = 0; warmUp < 64; ++warmUp)
        library.process(input);

    double oursSeconds = 0.0, shifterSeconds = 0.0, librarySeconds = 0.0;
    for (auto _ : state)
    {
        // Our two work in place, so each takes a fresh copy of the block first; the library reads the input
        // as it is. The copies are the harness's work, not the engines', and stay outside the timed spans.
        block.makeCopyOf(input, true);
        const auto beforeOurs = threadSeconds();
        processor->processBlock(block, midi);
        benchmark::DoNotOptimize(block.getReadPointer(0));
        const auto afterOurs = threadSeconds();

        block.makeCopyOf(input, true);
        const auto beforeShifter = threadSeconds();
        shifter.setPitches(pitchLeft, pitchRight);
        shifter.process(juce::dsp::ProcessContextReplacing<float>(shifterBlock));
        benchmark::DoNotOptimize(block.getReadPointer(0));
        const auto afterShifter = threadSeconds();

        library.process(input);
        const auto afterLibrary = threadSeconds();

        oursSeconds += afterOurs - beforeOurs;
        shifterSeconds += afterShifter - beforeShifter;
        librarySeconds += afterLibrary - afterShifter;
    }

    const auto audioSeconds = (double)state.iterations() * blockSize / defaultRate;
    state.counters["ours_rtf"] = audioSeconds / oursSeconds;
    state.counters["shifter_rtf"] = audioSeconds / shifterSeconds;
    state.counters["rubberband_rtf"] = audioSeconds / librarySeconds;
    // Our cost over the library's: below 1 means we are cheaper.
    state.counters["ours_over_rubberband"] = oursSeconds / librarySeconds;
    state.counters["shifter_over_rubberband"] = shifterSeconds / librarySeconds;
}
BENCHMARK(versusRubberBand)->Arg(0)->Arg(1)->MinTime(2.0);
#endif

#if MOONSIFT_HAS_REFERENCE_ENGINE
ReferenceSettings defaultReferenceSettings()
{
    ReferenceSettings settings;
    settings.pitchLeft = defaultOf(ParameterIds::pitchLeft);
    settings.pitchRight = defaultOf(ParameterIds::pitchRight);
    settings.balance = defaultOf(ParameterIds::balance);
    settings.delay = defaultOf(ParameterIds::delay);
    settings.feedback = defaultOf(ParameterIds::feedback);
    settings.mix = defaultOf(ParameterIds::mix);
    settings.lfo = defaultOf(ParameterIds::lfo);
    settings.frequency = defaultOf(ParameterIds::frequency);
    return settings;
}

// The same blocks through processBlock and through the plain reference engine, in turn, at the default
// parameters and 48 kHz: what the fast engine costs over what the engine costs written plainly.
void versusReferenceEngine(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto processor = preparedProcessor(defaultRate);
    ReferenceEngine reference;
    reference.prepare(defaultRate, channels);
    const auto settings = defaultReferenceSettings();

    const auto input = noiseBlock();
    auto block = input;
    juce::MidiBuffer midi;
    double fastSeconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = threadSeconds();
        block.makeCopyOf(input, true);
        processor->processBlock(block, midi);
        benchmark::DoNotOptimize(block.getReadPointer(0));
        const auto afterFast = threadSeconds();

        block.makeCopyOf(input, true);
        reference.process(block, settings);
        benchmark::DoNotOptimize(block.getReadPointer(0));
        const auto afterReference = threadSeconds();

        fastSeconds += afterFast - start;
        referenceSeconds += afterReference - afterFast;
    }

    const auto audioSeconds = (double)state.iterations() * blockSize / defaultRate;
    state.counters["fast_rtf"] = audioSeconds / fastSeconds;
    state.counters["reference_rtf"] = audioSeconds / referenceSeconds;
    // Below 1 means the fast engine is cheaper than the reference.
    state.counters["fast_over_reference"] = fastSeconds / referenceSeconds;
}
BENCHMARK(versusReferenceEngine)->MinTime(2.0);
#endif
} // namespace
