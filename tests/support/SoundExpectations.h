#pragma once

// What "sounds the same" asks of two renders, channel by channel: on steady tones the waveforms agree to
// 50 dB; on rich material, where rounding alone makes waveforms part, each side keeps the loudness and the
// spectral balance it had. The golden renders and the reference engine are judged alike.

#include "support/GoldenRenders.h"
#include "support/SoundMeasures.h"

#include <gtest/gtest.h>

#include <string>

namespace expectations
{
inline constexpr double allowedWaveformErrorDb = -50.0;

inline void expectSameWaveform(const juce::AudioBuffer<float>& rendered,
                               const juce::AudioBuffer<float>& reference, int channel)
{
    // A silent reference would make any render pass.
    ASSERT_GT(reference.getRMSLevel(channel, 0, reference.getNumSamples()), 0.001f) << "channel " << channel;
    const auto errorDb = golden::relativeErrorDb(rendered, reference, channel);
    ::testing::Test::RecordProperty("errorDbChannel" + std::to_string(channel),
                                    juce::String(errorDb, 1).toStdString());
    EXPECT_LT(errorDb, allowedWaveformErrorDb) << "channel " << channel;
}

inline void expectSoundsAlike(const juce::AudioBuffer<float>& rendered,
                              const juce::AudioBuffer<float>& reference, int channel, double sampleRate)
{
    const auto agreement = measures::compare(rendered, reference, channel, sampleRate);
    // Most of the render's windows and bands must be heard, or the measures would pass anything.
    EXPECT_GT(agreement.windowsCompared, 40) << "channel " << channel;
    EXPECT_GT(agreement.bandsCompared, 15) << "channel " << channel;
    ::testing::Test::RecordProperty("worstWindowDbChannel" + std::to_string(channel),
                                    juce::String(agreement.worstWindowDb, 2).toStdString());
    ::testing::Test::RecordProperty("worstBandDbChannel" + std::to_string(channel),
                                    juce::String(agreement.worstBandDb, 2).toStdString());
    EXPECT_LE(agreement.worstWindowDb, measures::allowedWindowDb) << "channel " << channel;
    EXPECT_LE(agreement.worstBandDb, measures::allowedBandDb) << "channel " << channel;
}
} // namespace expectations
