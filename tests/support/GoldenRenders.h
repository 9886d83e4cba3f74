#pragma once

// Reference renders of the whole signal path: which presets, at which rates, of which input, and how they
// are stored. The fixture writer (tools/golden-render) and the golden render test share this file, so the
// test renders exactly what the fixtures were made from.
//
// There are two sets. The tone renders are steady enough that any faithful engine reproduces their waveform;
// the rich renders (plucks, noise, clicks) can only be matched by how they sound.

#include "Parameters.h"
#include "PluginProcessor.h"
#include "Presets.h"
#include "support/RichMaterial.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace golden
{
enum class Material
{
    tones, // testSignal: judged by the waveform
    rich   // richSignal: judged by loudness and bands
};

struct GoldenCase
{
    const char* name; // the fixture's file name, without extension
    const char* preset;
    double sampleRate;
    Material material;
};

// Pitches that differ per side, integer and fractional shift ratios, an unshifted side, the LFO-swept and the
// envelope-led filter, short and long delays, and a rate that is not a multiple of the frame's bin spacing at
// 48 kHz.
inline constexpr std::array<GoldenCase, 11> goldenCases{{
    {"default-48k", "Default", 48000.0, Material::tones},
    {"fallen-48k", "Fallen", 48000.0, Material::tones},
    {"octaver-48k", "Octaver", 48000.0, Material::tones},
    {"lucky-sevens-48k", "Lucky Sevens", 48000.0, Material::tones},
    {"ashes-to-ashes-44k1", "Ashes to Ashes", 44100.0, Material::tones},
    {"rich-default-48k", "Default", 48000.0, Material::rich},
    {"rich-fallen-48k", "Fallen", 48000.0, Material::rich},
    {"rich-heaven-and-hell-48k", "Heaven & Hell", 48000.0, Material::rich},
    {"rich-octaver-44k1", "Octaver", 44100.0, Material::rich},
    {"rich-karma-44k1", "Karma", 44100.0, Material::rich},
    {"rich-ashes-to-ashes-44k1", "Ashes to Ashes", 44100.0, Material::rich},
}};

inline std::vector<GoldenCase> casesOf(Material material)
{
    std::vector<GoldenCase> cases;
    for (const auto& c : goldenCases)
        if (c.material == material)
            cases.push_back(c);
    return cases;
}

inline double renderSeconds(const GoldenCase& c)
{
    // The rich renders hear several echoes of every kind of sound.
    return c.material == Material::tones ? 1.25 : 3.0;
}

// Each channel is scaled by the power of two that brings its peak closest to full scale (the plug-in's
// output reaches well above it; some renders are quiet), and the file's comment holds the exponents. The
// tone renders are stored in 24 bits, which keeps the rounding far below the waveform accuracy the test asks
// for; the rich renders in 16, which keeps it 40 dB below the quietest window their measures look at.
inline int fileBitDepth(const GoldenCase& c)
{
    return c.material == Material::tones ? 24 : 16;
}

// Irregular block sizes, so that frames fall at every offset within a block.
inline constexpr std::array<int, 6> blockSizes{{512, 333, 64, 1, 1000, 480}};

inline int renderLength(const GoldenCase& c)
{
    return (int)std::lround(renderSeconds(c) * c.sampleRate);
}

// One steady tone per side, with a slow tremolo and a short fade-in. Each tone sits half-way between two
// bins of the pitch shifter's 512-point frame: every bin then measures a phase advance at least pi/8 away
// from the point where its unwrapping turns over, so rounding differences of a few parts in 10^7 cannot
// flip a bin's accumulated phase and the renders are a stable reference. A glide, noise, or two tones
// beating in the bins between them would put bins on that edge.
inline juce::AudioBuffer<float> testSignal(double sampleRate, int numSamples)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double toneBins[] = {6.5, 4.5};
    constexpr double tremoloHz[] = {1.3, 2.1};
    constexpr double fadeInSeconds = 0.03;
    const double binSpacing = sampleRate / 512.0;

    juce::AudioBuffer<float> signal(2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
    {
        const double frequency = toneBins[channel] * binSpacing;
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            const double fade =
                t < fadeInSeconds ? 0.5 - 0.5 * std::cos(juce::MathConstants<double>::pi * t / fadeInSeconds)
                                  : 1.0;
            const double tremolo = 0.75 + 0.25 * std::sin(twoPi * tremoloHz[channel] * t);
            signal.setSample(channel, i, (float)(0.3 * fade * tremolo * std::sin(twoPi * frequency * t)));
        }
    }
    return signal;
}

inline juce::AudioBuffer<float> inputFor(const GoldenCase& c)
{
    return c.material == Material::tones ? testSignal(c.sampleRate, renderLength(c))
                                         : richSignal(c.sampleRate, renderLength(c));
}

inline const Preset* findPreset(const char* name)
{
    for (const auto& preset : presetTable)
        if (juce::String(preset.name) == name)
            return &preset;
    return nullptr;
}

inline void setParameter(MoonsiftAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

// The case's input through a freshly prepared stereo processor set to the case's preset.
inline juce::AudioBuffer<float> render(const GoldenCase& c)
{
    const auto* preset = findPreset(c.preset);
    jassert(preset != nullptr);

    MoonsiftAudioProcessor processor;
    for (const auto& [id, value] : presetValues(*preset))
        setParameter(processor, id, value);
    processor.setRateAndBufferSizeDetails(c.sampleRate, 1024);
    processor.prepareToPlay(c.sampleRate, 1024);

    auto audio = inputFor(c);
    juce::MidiBuffer midi;
    int start = 0;
    for (size_t block = 0; start < audio.getNumSamples(); ++block)
    {
        const auto length = juce::jmin(blockSizes[block % blockSizes.size()], audio.getNumSamples() - start);
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        processor.processBlock(view, midi);
        start += length;
    }
    return audio;
}

inline juce::File fixtureFile(const juce::File& directory, const GoldenCase& c)
{
    return directory.getChildFile(juce::String(c.name) + ".wav");
}

inline bool write(const juce::File& file, const juce::AudioBuffer<float>& audio, const GoldenCase& c)
{
    auto scaled = audio;
    juce::StringArray exponents;
    for (int channel = 0; channel < scaled.getNumChannels(); ++channel)
    {
        int exponent = 0;
        std::frexp(scaled.getMagnitude(channel, 0, scaled.getNumSamples()), &exponent);
        scaled.applyGain(channel, 0, scaled.getNumSamples(), std::ldexp(1.0f, -exponent));
        exponents.add(juce::String(exponent));
    }

    juce::StringPairArray metadata;
    metadata.set(juce::WavAudioFormat::riffInfoComment, exponents.joinIntoString(" "));

    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), c.sampleRate, (unsigned int)scaled.getNumChannels(), fileBitDepth(c), metadata, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer(scaled, 0, scaled.getNumSamples());
}

// The stored render at the plug-in's own scale; an empty buffer if the file is missing or unreadable.
inline juce::AudioBuffer<float> read(const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    const auto exponents = juce::StringArray::fromTokens(
        reader->metadataValues.getValue(juce::WavAudioFormat::riffInfoComment, {}), false);
    if (exponents.size() != (int)reader->numChannels)
        return {};

    juce::AudioBuffer<float> audio((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        audio.applyGain(channel, 0, audio.getNumSamples(),
                        std::ldexp(1.0f, exponents[channel].getIntValue()));
    sampleRate = reader->sampleRate;
    return audio;
}

// Error RMS over signal RMS of one channel, in dB; the reference is the signal.
inline double relativeErrorDb(const juce::AudioBuffer<float>& rendered,
                              const juce::AudioBuffer<float>& reference, int channel)
{
    double errorPower = 0.0;
    double signalPower = 0.0;
    for (int i = 0; i < reference.getNumSamples(); ++i)
    {
        const double expected = reference.getSample(channel, i);
        const double error = rendered.getSample(channel, i) - expected;
        errorPower += error * error;
        signalPower += expected * expected;
    }
    return 10.0 * std::log10(errorPower / signalPower);
}
} // namespace golden
