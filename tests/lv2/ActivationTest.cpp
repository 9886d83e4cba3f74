// Hosts deactivate and activate an instance again to reset it (Ardour does before every bounce): from then
// on it must sound as a fresh instance does, whatever it played before.

#include "BuiltLv2Plugin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Noise and a click: echoes and pitch-shifter frames that would carry over into the next pass.
StereoAudio noiseAndClick()
{
    StereoAudio input(2, std::vector<float>(size_t(sampleRate)));
    uint32_t state = 1;
    for (auto& channel : input)
        for (auto& sample : channel)
        {
            state = state * 1664525u + 1013904223u;
            sample = 0.25f * (float(state >> 8) / float(1u << 24) - 0.5f);
        }
    input[0][1000] = 0.9f;
    return input;
}
} // namespace

TEST(Lv2Activation, AnInstanceActivatedAgainSoundsAsAFreshOne)
{
    BuiltLv2Plugin built;
    ASSERT_NE(built.plugin(), nullptr) << built.whyMissing();
    const auto input = noiseAndClick();

    const auto fresh = instantiateAndRun(built, nullptr, sampleRate, input, blockSize);
    const auto reactivated = instantiateAndRun(built, nullptr, sampleRate, input, blockSize, 2);
    ASSERT_TRUE(fresh && reactivated);
    for (size_t channel = 0; channel < 2; ++channel)
    {
        double level = 0.0;
        for (auto sample : fresh->output[channel])
            level += double(sample) * sample;
        ASSERT_GT(level, 1.0) << "channel " << channel << " is silent: the test would prove nothing";
        EXPECT_EQ(reactivated->output[channel], fresh->output[channel]) << "channel " << channel;
    }
}
