// The plug-in's signal engine against the plain reference engine, on the golden cases' material and block
// sizes and on the tones at every pitch: on the steady tones the waveforms agree within 50 dB, on the rich
// material the two sound the same (the loudness of every 50 ms window and every third-octave band, on each
// side).

#include "ReferenceEngine.h"
#include "dsp/VectorArch.h"
#include "plugin/Parameters.h"
#include "support/GoldenRenders.h"
#include "support/SignalTestHelpers.h"
#include "support/SoundExpectations.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
ReferenceSettings settingsOf(const Preset& preset)
{
    ReferenceSettings settings;
    settings.pitchLeft = preset.pitchLeft;
    settings.pitchRight = preset.pitchRight;
    settings.balance = preset.balance;
    settings.delay = preset.delay;
    settings.feedback = preset.feedback;
    settings.mix = preset.mix;
    settings.lfo = preset.lfo;
    settings.frequency = preset.frequency;
    return settings;
}

// The case's input through a freshly prepared reference engine, in the golden render's blocks.
juce::AudioBuffer<float> renderReference(const golden::GoldenCase& c, int numChannels = 2)
{
    const auto settings = settingsOf(*golden::findPreset(c.preset));
    ReferenceEngine engine;
    engine.prepare(c.sampleRate, numChannels);

    const auto input = golden::inputFor(c);
    juce::AudioBuffer<float> audio(numChannels, input.getNumSamples());
    for (int channel = 0; channel < numChannels; ++channel)
        audio.copyFrom(channel, 0, input, channel, 0, input.getNumSamples());
    int start = 0;
    for (size_t block = 0; start < audio.getNumSamples(); ++block)
    {
        const auto length =
            juce::jmin(golden::blockSizes[block % golden::blockSizes.size()], audio.getNumSamples() - start);
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), numChannels, start, length);
        engine.process(view, settings);
        start += length;
    }
    return audio;
}

// The audio through a freshly prepared stereo reference engine, in blocks of 512.
void renderStereoReference(juce::AudioBuffer<float>& audio, double sampleRate,
                           const ReferenceSettings& settings)
{
    ReferenceEngine engine;
    engine.prepare(sampleRate, 2);
    for (int start = 0; start < audio.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), 2, start,
                                      juce::jmin(512, audio.getNumSamples() - start));
        engine.process(view, settings);
    }
}

class EngineAgainstReference : public ::testing::TestWithParam<golden::GoldenCase>
{
};

TEST_P(EngineAgainstReference, SoundsAsTheReferenceEngine)
{
    const auto& goldenCase = GetParam();
    const auto rendered = golden::render(goldenCase);
    const auto reference = renderReference(goldenCase);
    ASSERT_EQ(rendered.getNumSamples(), reference.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
    {
        if (goldenCase.material == golden::Material::tones)
            expectations::expectSameWaveform(rendered, reference, channel);
        else
            expectations::expectSoundsAlike(rendered, reference, channel, goldenCase.sampleRate);
    }
}

// A mono instance: the loop hears the shifted channel on both sides and gives out the mean of the two.
TEST(MonoEngineAgainstReference, SoundsAsTheReferenceEngine)
{
    constexpr double sampleRate = 48000.0;
    ReferenceSettings settings;
    settings.pitchLeft = 7.0f;
    settings.pitchRight = -5.0f; // a mono instance has no right side: this must change nothing
    settings.balance = 0.4f;
    settings.delay = 0.5f;
    settings.feedback = 0.7f;
    settings.mix = 0.6f;
    settings.lfo = 0.5f;
    settings.frequency = 1.5f;
    const auto processor = signaltest::makeProcessor(sampleRate, 1,
                                                     {{ParameterIds::pitchLeft, settings.pitchLeft},
                                                      {ParameterIds::pitchRight, settings.pitchRight},
                                                      {ParameterIds::balance, settings.balance},
                                                      {ParameterIds::delay, settings.delay},
                                                      {ParameterIds::feedback, settings.feedback},
                                                      {ParameterIds::mix, settings.mix},
                                                      {ParameterIds::lfo, settings.lfo},
                                                      {ParameterIds::frequency, settings.frequency}});
    const auto material = golden::richSignal(sampleRate, (int)(3.0 * sampleRate));
    juce::AudioBuffer<float> rendered(1, material.getNumSamples());
    rendered.copyFrom(0, 0, material, 0, 0, material.getNumSamples());
    auto reference = rendered;
    const auto blockSize = [](int block)
    { return golden::blockSizes[(size_t)block % golden::blockSizes.size()]; };
    signaltest::render(*processor, rendered, blockSize);

    ReferenceEngine engine;
    engine.prepare(sampleRate, 1);
    for (int start = 0, block = 0; start < reference.getNumSamples(); ++block)
    {
        const auto length = juce::jmin(blockSize(block), reference.getNumSamples() - start);
        juce::AudioBuffer<float> view(reference.getArrayOfWritePointers(), 1, start, length);
        engine.process(view, settings);
        start += length;
    }

    expectations::expectSoundsAlike(rendered, reference, 0, sampleRate);
}

// Every whole semitone on either side, through the plug-in on each instruction set and through the reference
// engine, with the delay loop out of the way (no mix, no feedback, a still filter, which leaves the shifted
// input at the loop's fixed gain): each pitch stretches its frames to a length of its own, and the golden
// cases hear only a few of them. The golden tones keep the two engines' phases together; the waveforms agree
// within 50 dB.
class EveryPitchAgainstReference : public ::testing::TestWithParam<int>
{
};

TEST_P(EveryPitchAgainstReference, ShiftsAsTheReferenceEngine)
{
    constexpr double sampleRate = 48000.0;
    ReferenceSettings settings;
    settings.pitchLeft = (float)GetParam();
    settings.pitchRight = (float)-GetParam();
    settings.feedback = 0.0f;
    settings.mix = 0.0f;
    settings.lfo = 0.0f;
    settings.frequency = 0.0f;
    const auto input = golden::testSignal(sampleRate, 24000);

    auto reference = input;
    renderStereoReference(reference, sampleRate, settings);

    std::vector<VectorArch> arches{VectorArch::sse2};
    if (chosenVectorArch() == VectorArch::avx2)
        arches.push_back(VectorArch::avx2);
    for (const auto arch : arches)
    {
        overrideVectorArch(arch);
        const auto processor = signaltest::makeProcessor(sampleRate, 2,
                                                         {{ParameterIds::pitchLeft, settings.pitchLeft},
                                                          {ParameterIds::pitchRight, settings.pitchRight},
                                                          {ParameterIds::feedback, settings.feedback},
                                                          {ParameterIds::mix, settings.mix},
                                                          {ParameterIds::lfo, settings.lfo},
                                                          {ParameterIds::frequency, settings.frequency}});
        overrideVectorArch(std::nullopt);
        auto rendered = input;
        signaltest::render(*processor, rendered);
        for (int channel = 0; channel < 2; ++channel)
            expectations::expectSameWaveform(rendered, reference, channel);
    }
}

INSTANTIATE_TEST_SUITE_P(Semitones, EveryPitchAgainstReference, ::testing::Range(-12, 13));

// The reference engine starts a channel afresh after a whole analysis frame of silence: a note played long
// after another (once its echoes have died away) comes out as the same note from a newly prepared engine.
// The LFO stands still and the centre ignores the envelope, which would otherwise remember the first note for
// minutes, and the delay is a whole number of samples, so that nothing else tells the two apart but the loop
// filter's ringing, which its flush of small outputs keeps going some 140 dB down. Without the fresh start
// the note's bins would begin from wherever their phases had turned to, a different waveform altogether.
class ReferenceNoteAfterSilence : public ::testing::TestWithParam<float>
{
};

TEST_P(ReferenceNoteAfterSilence, SoundsAsInAFreshEngine)
{
    constexpr double sampleRate = 8000.0;
    constexpr int noteLength = 4000;
    // Past the five-second delay line and a multiple of the hop, so the note meets the frames as it does
    // from the start.
    constexpr int secondNoteAt = 64 * 720;
    ReferenceSettings settings;
    settings.pitchLeft = GetParam();
    settings.pitchRight = GetParam();
    settings.delay = 0.25f;
    settings.feedback = 0.0f;
    settings.lfo = 0.0f;
    settings.frequency = 0.0f;

    juce::AudioBuffer<float> note(2, noteLength);
    for (int i = 0; i < noteLength; ++i)
        for (int channel = 0; channel < 2; ++channel)
            note.setSample(channel, i,
                           (float)golden::pluckAt(i / sampleRate, 330.0 + 110.0 * channel, sampleRate));

    juce::AudioBuffer<float> twoNotes(2, secondNoteAt + noteLength);
    twoNotes.clear();
    juce::AudioBuffer<float> oneNote(2, noteLength);
    for (int channel = 0; channel < 2; ++channel)
    {
        twoNotes.copyFrom(channel, 0, note, channel, 0, noteLength);
        twoNotes.copyFrom(channel, secondNoteAt, note, channel, 0, noteLength);
        oneNote.copyFrom(channel, 0, note, channel, 0, noteLength);
    }
    renderStereoReference(twoNotes, sampleRate, settings);
    renderStereoReference(oneNote, sampleRate, settings);

    for (int channel = 0; channel < 2; ++channel)
    {
        ASSERT_GT(oneNote.getMagnitude(channel, 0, noteLength), 0.1f);
        float largestDifference = 0.0f;
        for (int i = 0; i < noteLength; ++i)
            largestDifference =
                std::max(largestDifference, std::abs(twoNotes.getSample(channel, secondNoteAt + i) -
                                                     oneNote.getSample(channel, i)));
        EXPECT_LT(largestDifference, 1.0e-6f) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(Pitches, ReferenceNoteAfterSilence, ::testing::Values(7.0f, -12.0f));

std::string caseName(const ::testing::TestParamInfo<golden::GoldenCase>& tested)
{
    return juce::String(tested.param.name).replaceCharacter('-', '_').toStdString();
}

INSTANTIATE_TEST_SUITE_P(GoldenCases, EngineAgainstReference, ::testing::ValuesIn(golden::goldenCases),
                         caseName);
} // namespace
