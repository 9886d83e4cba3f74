#include "dsp/PitchShifter.h"
#include "dsp/VectorArch.h"
#include "support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include "plugin/Parameters.h"

namespace
{
using namespace signaltest;

constexpr int shifterDelay = 512;

void prepare(PitchShifter& shifter, int channels)
{
    shifter.prepare({48000.0, 512, (juce::uint32)channels});
}

// Runs the stage alone over audio, in place, at a fixed pitch for both sides.
void shift(PitchShifter& shifter, juce::AudioBuffer<float>& audio, float pitchLeft, float pitchRight,
           int blockSize = 512)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin(blockSize, audio.getNumSamples() - start);
        juce::dsp::AudioBlock<float> block(audio.getArrayOfWritePointers(), (size_t)audio.getNumChannels(),
                                           (size_t)start, (size_t)length);
        shifter.setPitches(pitchLeft, pitchRight);
        shifter.process(juce::dsp::ProcessContextReplacing<float>(block));
    }
}

bool sameSamples(const juce::AudioBuffer<float>& a, int startA, const juce::AudioBuffer<float>& b, int startB,
                 int channel, int length)
{
    return std::memcmp(a.getReadPointer(channel, startA), b.getReadPointer(channel, startB),
                       sizeof(float) * (size_t)length) == 0;
}

// A plucked note of a few harmonics, dying away over its length.
juce::AudioBuffer<float> pluck(int channels, int numSamples, double frequency, double sampleRate)
{
    juce::AudioBuffer<float> note(channels, numSamples);
    for (int t = 0; t < numSamples; ++t)
    {
        const double time = t / sampleRate;
        double value = 0.0;
        for (int harmonic = 1; harmonic <= 5; ++harmonic)
            value += std::sin(juce::MathConstants<double>::twoPi * frequency * harmonic * time) / harmonic;
        const auto sample = (float)(0.3 * value * std::exp(-3.0 * time));
        for (int c = 0; c < channels; ++c)
            note.setSample(c, t, sample);
    }
    return note;
}

// Restores the processor's own choice of instruction set when a test that forced one ends.
struct ForcedVectorArch
{
    explicit ForcedVectorArch(VectorArch arch) { overrideVectorArch(arch); }
    ~ForcedVectorArch() { overrideVectorArch(std::nullopt); }
};

// Largest difference between output[t] and input[t - 512] over [start, end).
float delayedError(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int start,
                   int end)
{
    float error = 0.0f;
    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int t = start; t < end; ++t)
            error =
                juce::jmax(error, std::abs(output.getSample(c, t) - input.getSample(c, t - shifterDelay)));
    return error;
}

TEST(PitchShifter, UnshiftedOutputIsTheInputDelayedBy512Samples)
{
    constexpr double sampleRate = 48000.0;
    const auto seconds = [](double s) { return (int)(s * sampleRate); };
    auto input = noise(2, seconds(10.5), 1.0f);
    auto output = input;

    PitchShifter shifter;
    prepare(shifter, 2);
    shift(shifter, output, 0.0f, 0.0f);

    // Nothing comes out before the first frame. After the fade-in the eight summed windows leave their ripple
    // (0.01 %) and the first rounding of the phases.
    EXPECT_EQ(output.getMagnitude(0, PitchShifter::hopSize), 0.0f);
    EXPECT_LT(delayedError(input, output, 1024, 1024 + 8 * PitchShifter::fftSize), 1.5e-4f);
    // The phases are accumulated in float: their rounding error grows slowly with time.
    EXPECT_LT(delayedError(input, output, seconds(1.0), seconds(1.5)), 1.0e-3f);
    EXPECT_LT(delayedError(input, output, seconds(10.0), seconds(10.5)), 1.0e-2f);
}

// A held tone, a minute long, through one side. The upper bins advance their phase by hundreds of radians a
// hop: were that advance accumulated in float, the rounding would drift the bins of one tone apart, and
// within a minute a fifth up loses a third of its level and the unshifted tone is only 24 dB above its error.
TEST(PitchShifter, AHeldToneKeepsItsLevelAndPhaseForMinutes)
{
    constexpr double sampleRate = 48000.0;
    constexpr int oneSecond = (int)sampleRate;
    const auto input = sine(1, 61 * oneSecond, 1000.0, sampleRate, 0.5f);
    const auto rmsOver = [](const juce::AudioBuffer<float>& audio, int start)
    { return audio.getRMSLevel(0, start, oneSecond); };

    auto unshifted = input;
    PitchShifter shifter;
    prepare(shifter, 1);
    shift(shifter, unshifted, 0.0f, 0.0f);
    const auto error = delayedError(input, unshifted, 60 * oneSecond, 61 * oneSecond);
    EXPECT_LT(error, 0.5f * 1.0e-3f) << "60 dB below the tone's amplitude";

    auto fifthUp = input;
    prepare(shifter, 1);
    shift(shifter, fifthUp, 7.0f, 7.0f);
    const auto firstLevel = rmsOver(fifthUp, oneSecond);
    ASSERT_GT(firstLevel, 0.1f);
    EXPECT_NEAR(rmsOver(fifthUp, 60 * oneSecond) / firstLevel, 1.0f, 0.01f) << "within 0.1 dB";
}

TEST(PitchShifter, BlockSizeDoesNotChangeTheOutput)
{
    const auto input = noise(2, 20000, 0.8f);
    juce::AudioBuffer<float> reference;
    for (const int blockSize : {512, 1, 37, 64, 4096})
    {
        auto output = input;
        PitchShifter shifter;
        prepare(shifter, 2);
        shift(shifter, output, 7.0f, -5.0f, blockSize);
        if (blockSize == 512)
            reference = output;
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(
                std::memcmp(output.getReadPointer(c), reference.getReadPointer(c), sizeof(float) * 20000), 0)
                << "block size " << blockSize << ", channel " << c;
    }
}

TEST(PitchShifter, RewindMovesThePositionsOnly)
{
    PitchShifter shifter;
    prepare(shifter, 2);
    auto audio = noise(2, 1000, 0.5f);
    shift(shifter, audio, 3.0f, 3.0f, 1000);
    ASSERT_NE(shifter.getInputWritePos(), 0);

    shifter.rewind();
    EXPECT_EQ(shifter.getInputWritePos(), 0);
    EXPECT_EQ(shifter.getOutputWritePos(), 64);
    EXPECT_EQ(shifter.getOutputReadPos(), 0);
    EXPECT_EQ(shifter.getSamplesSinceFrame(), 0);

    // The ring still holds the frames made before the reset, so the next samples are not silent.
    juce::AudioBuffer<float> silence(2, 64);
    silence.clear();
    shift(shifter, silence, 3.0f, 3.0f);
    EXPECT_GT(silence.getMagnitude(0, 64), 0.0f);
}

// After a reset the stage shifts as a freshly prepared one does, whatever it held.
TEST(PitchShifter, ResetLeavesTheStageAsPrepared)
{
    const auto note = pluck(2, 20000, 330.0, 48000.0);
    auto fresh = note;
    PitchShifter freshShifter;
    prepare(freshShifter, 2);
    shift(freshShifter, fresh, 5.0f, -7.0f);

    PitchShifter shifter;
    prepare(shifter, 2);
    auto before = noise(2, 7000, 0.5f);
    shift(shifter, before, 12.0f, 3.0f, 333);
    shifter.reset();
    auto after = note;
    shift(shifter, after, 5.0f, -7.0f);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(sameSamples(after, 0, fresh, 0, c, note.getNumSamples())) << "channel " << c;
}

TEST(PitchShifter, HannWindowIsSymmetricAndSumsToHalfItsSpan)
{
    for (const int n : {256, 341, 512, 963, 1024})
    {
        std::vector<float> window((size_t)n);
        PitchShifter::fillHannWindow(window.data(), n);
        EXPECT_EQ(window.front(), 0.0f);
        EXPECT_NEAR(window.back(), 0.0f, 1.0e-6f);
        EXPECT_NEAR(window[(size_t)n / 2], 1.0f, 1.0e-4f);
        double sum = 0.0;
        for (const auto value : window)
            sum += value;
        EXPECT_NEAR(sum, (n - 1) / 2.0, 1.0e-3) << n;
    }
}

// A note that follows silence is shifted sample for sample as a freshly prepared shifter shifts it, however
// long ago and at whatever pitch the last sound was.
TEST(PitchShifter, ANoteAfterSilenceSoundsAsInAFreshShifter)
{
    constexpr double sampleRate = 48000.0;
    const int noteLength = (int)sampleRate;
    // Two seconds in, on a hop: the earlier note's frames have long ended and its last samples are read out.
    const int secondNoteAt = 2 * 48000;
    const auto note = pluck(2, noteLength, 220.0, sampleRate);

    for (const float pitch : {7.0f, -12.0f})
    {
        juce::AudioBuffer<float> played(2, secondNoteAt + noteLength + PitchShifter::outputRingLength);
        played.clear();
        for (const int at : {2400, secondNoteAt})
            for (int c = 0; c < 2; ++c)
                played.copyFrom(c, at, note, c, 0, noteLength);
        PitchShifter shifter;
        prepare(shifter, 2);
        shift(shifter, played, pitch, pitch);

        juce::AudioBuffer<float> fresh(2, noteLength + PitchShifter::outputRingLength);
        fresh.clear();
        for (int c = 0; c < 2; ++c)
            fresh.copyFrom(c, 0, note, c, 0, noteLength);
        PitchShifter freshShifter;
        prepare(freshShifter, 2);
        shift(freshShifter, fresh, pitch, pitch);

        ASSERT_GT(fresh.getRMSLevel(0, 0, fresh.getNumSamples()), 0.01f);
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE(sameSamples(played, secondNoteAt, fresh, 0, c, fresh.getNumSamples()))
                << "pitch " << pitch << ", channel " << c;
    }
}

// The SSE2 and AVX2 builds of the frame perform the same operations on every lane: they give the same floats.
TEST(PitchShifter, EveryInstructionSetGivesTheSameSamples)
{
    if (chosenVectorArch() != VectorArch::avx2)
        GTEST_SKIP() << "this processor runs SSE2 only";
    const auto input = noise(2, 30000, 0.8f);
    juce::AudioBuffer<float> outputs[2];
    const VectorArch arches[] = {VectorArch::sse2, VectorArch::avx2};
    for (int a = 0; a < 2; ++a)
    {
        const ForcedVectorArch forced(arches[a]);
        outputs[a] = input;
        PitchShifter shifter;
        prepare(shifter, 2);
        shift(shifter, outputs[a], 7.0f, -12.0f);
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(sameSamples(outputs[0], 0, outputs[1], 0, c, input.getNumSamples())) << "channel " << c;
}

// Through the whole plug-in: with the loop's own repeats and its filter sweep out of the way (mix and
// feedback 0, a still filter), what comes out is the shifted input at the delay loop's fixed gain.
TEST(PitchShifter, EachSideIsTransposedByItsOwnPitch)
{
    constexpr double sampleRate = 48000.0;
    constexpr double inputFrequency = 1000.0;
    const struct
    {
        float pitchLeft;
        float pitchRight;
        double ratioLeft;
        double ratioRight;
    } cases[] = {
        {12.0f, -12.0f, 2.0, 0.5},
        {7.0f, 0.0f, 1.5, 1.0}, // the ratio is rounded to whole samples per hop: 1.5, not 1.4983
        {-12.0f, 7.0f, 0.5, 1.5},
        {-11.0f, 5.0f, 34.0 / 64.0, 85.0 / 64.0},
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor(sampleRate, 2,
                                       {{ParameterIds::pitchLeft, c.pitchLeft},
                                        {ParameterIds::pitchRight, c.pitchRight},
                                        {ParameterIds::mix, 0.0f},
                                        {ParameterIds::feedback, 0.0f},
                                        {ParameterIds::lfo, 0.0f},
                                        {ParameterIds::frequency, 0.0f}});
        auto audio = sine(2, 24000 + (1 << 16), inputFrequency, sampleRate);
        render(*processor, audio);

        const auto* left = audio.getReadPointer(0, 24000);
        const auto* right = audio.getReadPointer(1, 24000);
        EXPECT_NEAR(dominantFrequency(left, 16, sampleRate), inputFrequency * c.ratioLeft, 0.2)
            << "pitch L " << c.pitchLeft;
        EXPECT_NEAR(dominantFrequency(right, 16, sampleRate), inputFrequency * c.ratioRight, 0.2)
            << "pitch R " << c.pitchRight;
    }
}
} // namespace
