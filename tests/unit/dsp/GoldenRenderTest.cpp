// The whole signal path against stored renders. Faster arithmetic may round differently: on the steady tones
// the waveform must still stay 50 dB clear of the difference, on either side; on the rich material, where
// rounding alone makes waveforms part, each side must keep the loudness and the spectral balance it had.

#include "support/GoldenRenders.h"
#include "support/SoundExpectations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Each case's stored render, checked to be whole, and the current build's render of the same case.
class GoldenRender : public ::testing::TestWithParam<golden::GoldenCase>
{
protected:
    void SetUp() override
    {
        double storedRate = 0.0;
        stored = golden::read(
            golden::fixtureFile(juce::File(MOONSIFT_TEST_FIXTURES_DIR).getChildFile("golden"), GetParam()),
            storedRate);
        EXPECT_EQ(storedRate, GetParam().sampleRate);
        ASSERT_EQ(stored.getNumChannels(), 2) << "missing or unreadable fixture";
        ASSERT_EQ(stored.getNumSamples(), golden::renderLength(GetParam()));
        rendered = golden::render(GetParam());
    }

    juce::AudioBuffer<float> stored;
    juce::AudioBuffer<float> rendered;
};

class ToneGoldenRender : public GoldenRender
{
};

TEST_P(ToneGoldenRender, MatchesTheStoredWaveformWithin50dB)
{
    for (int channel = 0; channel < 2; ++channel)
        expectations::expectSameWaveform(rendered, stored, channel);
}

class RichGoldenRender : public GoldenRender
{
};

TEST_P(RichGoldenRender, SoundsLikeTheStoredRender)
{
    for (int channel = 0; channel < 2; ++channel)
        expectations::expectSoundsAlike(rendered, stored, channel, GetParam().sampleRate);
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
