// The whole signal path against stored renders. Faster arithmetic may round differently: on the steady tones
// the waveform must still stay 50 dB clear of the difference, on either side; on the rich material, where
// rounding alone makes waveforms part, each side must keep the loudness and the spectral balance it had.

#include "support/GoldenRenders.h"
#include "support/SoundMeasures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double allowedErrorDb = -50.0;

juce::AudioBuffer<float> storedRender(const golden::GoldenCase& goldenCase)
{
    double storedRate = 0.0;
    auto reference = golden::read(
        golden::fixtureFile(juce::File(MOONSIFT_TEST_FIXTURES_DIR).getChildFile("golden"), goldenCase),
        storedRate);
    EXPECT_EQ(storedRate, goldenCase.sampleRate);
    return reference;
}

class ToneGoldenRender : public ::testing::TestWithParam<golden::GoldenCase>
{
};

TEST_P(ToneGoldenRender, MatchesTheStoredWaveformWithin50dB)
{
    const auto& goldenCase = GetParam();
    const auto reference = storedRender(goldenCase);
    ASSERT_EQ(reference.getNumChannels(), 2) << "missing or unreadable fixture";
    ASSERT_EQ(reference.getNumSamples(), golden::renderLength(goldenCase));

    const auto rendered = golden::render(goldenCase);
    for (int channel = 0; channel < 2; ++channel)
    {
        // A silent reference would make any render pass.
        ASSERT_GT(reference.getRMSLevel(channel, 0, reference.getNumSamples()), 0.001f)
            << "channel " << channel;
        const auto errorDb = golden::relativeErrorDb(rendered, reference, channel);
        RecordProperty("errorDbChannel" + std::to_string(channel), juce::String(errorDb, 1).toStdString());
        EXPECT_LT(errorDb, allowedErrorDb) << "channel " << channel;
    }
}

class RichGoldenRender : public ::testing::TestWithParam<golden::GoldenCase>
{
};

TEST_P(RichGoldenRender, SoundsLikeTheStoredRender)
{
    const auto& goldenCase = GetParam();
    const auto reference = storedRender(goldenCase);
    ASSERT_EQ(reference.getNumChannels(), 2) << "missing or unreadable fixture";
    ASSERT_EQ(reference.getNumSamples(), golden::renderLength(goldenCase));

    const auto rendered = golden::render(goldenCase);
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto agreement = measures::compare(rendered, reference, channel, goldenCase.sampleRate);
        // Most of the render's windows and bands must be heard, or the measures would pass anything.
        EXPECT_GT(agreement.windowsCompared, 40) << "channel " << channel;
        EXPECT_GT(agreement.bandsCompared, 15) << "channel " << channel;
        RecordProperty("worstWindowDbChannel" + std::to_string(channel),
                       juce::String(agreement.worstWindowDb, 2).toStdString());
        RecordProperty("worstBandDbChannel" + std::to_string(channel),
                       juce::String(agreement.worstBandDb, 2).toStdString());
        EXPECT_LE(agreement.worstWindowDb, measures::allowedWindowDb) << "channel " << channel;
        EXPECT_LE(agreement.worstBandDb, measures::allowedBandDb) << "channel " << channel;
    }
}

std::string caseName(const ::testing::TestParamInfo<golden::GoldenCase>& tested)
{
    return juce::String(tested.param.name).replaceCharacter('-', '_').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Presets, ToneGoldenRender,
                         ::testing::ValuesIn(golden::casesOf(golden::Material::tones)), caseName);
INSTANTIATE_TEST_SUITE_P(Presets, RichGoldenRender,
                         ::testing::ValuesIn(golden::casesOf(golden::Material::rich)), caseName);
} // namespace
