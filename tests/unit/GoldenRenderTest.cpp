// The whole signal path against stored renders: faster arithmetic may round differently, but nothing it
// changes may come within 90 dB of the signal, on either side.

#include "support/GoldenRenders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double allowedErrorDb = -90.0;

class GoldenRender : public ::testing::TestWithParam<golden::GoldenCase>
{
};

TEST_P(GoldenRender, MatchesTheStoredRenderWithin90dB)
{
    const auto& goldenCase = GetParam();
    double storedRate = 0.0;
    const auto reference = golden::read(
        golden::fixtureFile(juce::File(MOONSIFT_TEST_FIXTURES_DIR).getChildFile("golden"), goldenCase),
        storedRate);
    ASSERT_EQ(reference.getNumChannels(), 2) << "missing or unreadable fixture";
    ASSERT_EQ(reference.getNumSamples(), golden::renderLength(goldenCase));
    ASSERT_EQ(storedRate, goldenCase.sampleRate);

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

std::string caseName(const ::testing::TestParamInfo<golden::GoldenCase>& tested)
{
    return juce::String(tested.param.name).replaceCharacter('-', '_').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Presets, GoldenRender, ::testing::ValuesIn(golden::goldenCases), caseName);
} // namespace
