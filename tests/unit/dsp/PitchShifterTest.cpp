#include "dsp/PitchShifter.h"
#include "support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include "plugin/Parameters.h"

namespace
{
using namespace signaltest;

constexpr int shifterDelay = 512;

// Runs the stage alone over audio, in place, at a fixed pitch for both sides.
void shift(PitchShifter& shifter, juce::AudioBuffer<float>& audio, float pitchLeft, float pitchRight,
           int blockSize = 512)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin(blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        shifter.beginPitchBlock(pitchLeft, pitchRight);
        shifter.runPitchShifter(view, audio.getNumChannels(), length);
        shifter.endPitchBlock();
    }
}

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
    shifter.preparePitchShifter(2);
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
    shifter.preparePitchShifter(1);
    shift(shifter, unshifted, 0.0f, 0.0f);
    const auto error = delayedError(input, unshifted, 60 * oneSecond, 61 * oneSecond);
    EXPECT_LT(error, 0.5f * 1.0e-3f) << "60 dB below the tone's amplitude";

    auto fifthUp = input;
    shifter.preparePitchShifter(1);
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
        shifter.preparePitchShifter(2);
        shift(shifter, output, 7.0f, -5.0f, blockSize);
        if (blockSize == 512)
            reference = output;
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(
                std::memcmp(output.getReadPointer(c), reference.getReadPointer(c), sizeof(float) * 20000), 0)
                << "block size " << blockSize << ", channel " << c;
    }
}

TEST(PitchShifter, ResetRewindsThePositionsOnly)
{
    PitchShifter shifter;
    shifter.preparePitchShifter(2);
    auto audio = noise(2, 1000, 0.5f);
    shift(shifter, audio, 3.0f, 3.0f, 1000);
    ASSERT_NE(shifter.getInputWritePos(), 0);

    shifter.resetPitchPositions();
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

TEST(PitchShifter, WrapPhaseLandsInMinusPiToPi)
{
    const float pi = juce::MathConstants<float>::pi;
    const struct
    {
        float phase;
        float wrapped;
    } cases[] = {{0.0f, 0.0f},
                 {1.0f, 1.0f},
                 {-1.0f, -1.0f},
                 {3.5f, 3.5f - 2.0f * pi},
                 {-3.5f, -3.5f + 2.0f * pi},
                 {20.0f, 20.0f - 6.0f * pi},
                 {-20.0f, -20.0f + 6.0f * pi},
                 {pi, -pi}};
    for (const auto& c : cases)
        EXPECT_NEAR(PitchShifter::wrapPhase(c.phase), c.wrapped, 2.0e-6f) << c.phase;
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
