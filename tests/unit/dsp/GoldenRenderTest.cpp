// The whole signal path against stored renders. Faster arithmetic may round differently: on the steady tones
// the waveform must still stay 50 dB clear of the difference, on either side; on the rich material, where
// rounding alone makes waveforms part, each side must keep the loudness and the spectral balance it had.

#include "support/GoldenRenders.h"
#include "support/SoundExpectations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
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
        expectations::expectSameWaveform(rendered, reference, channel);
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
        expectations::expectSoundsAlike(rendered, reference, channel, goldenCase.sampleRate);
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
