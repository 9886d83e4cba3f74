#include "support/ImpulseResponse.h"
#include "support/SignalTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using signaltest::makeProcessor;
using signaltest::render;

class Latency : public ::testing::TestWithParam<double>
{
};

TEST_P(Latency, IsTheShiftersFrameFromConstructionOnAndAClickComesOutExactlyThatLate)
{
    const auto sampleRate = GetParam();
    EXPECT_EQ(MoonsiftAudioProcessor().getLatencySamples(), 512);

    // Mix 0 sets the echoes aside; pitch 0 leaves the click a click.
    auto processor = makeProcessor(sampleRate, 2, {{"mix", 0.0f}, {"pitchLeft", 0.0f}, {"pitchRight", 0.0f}});
    ASSERT_EQ(processor->getLatencySamples(), 512);

    const int clickAt = 1000;
    auto audio = impulse::click(4096, clickAt);
    render(*processor, audio, 256);
    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE(channel);
        EXPECT_EQ(impulse::loudestSample(audio, channel), clickAt + 512);
        // The frame's window leaves only rounding noise ahead of the click.
        EXPECT_LT(signaltest::peakIn(audio, channel, 0, clickAt + 512), impulse::silence());
    }
}

INSTANTIATE_TEST_SUITE_P(SampleRates, Latency,
                         ::testing::Values(22050.0, 44100.0, 48000.0, 96000.0, 192000.0));

struct TailCase
{
    float delay;
    float feedback;
    float mix;
    double sampleRate;
};

class Tail : public ::testing::TestWithParam<TailCase>
{
};

// The tail a host is told must cover the echoes of a full-scale click until they stay below -90 dBFS, and
// not keep a host processing silence for much longer.
TEST_P(Tail, CoversARenderedClickUntilItStaysBelowMinus90DecibelsAndNotTwiceAsLong)
{
    const auto c = GetParam();
    auto processor = makeProcessor(c.sampleRate, 2,
                                   {{"delay", c.delay},
                                    {"feedback", c.feedback},
                                    {"mix", c.mix},
                                    {"pitchLeft", 0.0f},
                                    {"pitchRight", 0.0f}});
    const auto reported = processor->getTailLengthSeconds();
    ASSERT_GT(reported, 0.0);

    auto audio = impulse::click((int)((2.0 * reported + 1.0) * c.sampleRate));
    render(*processor, audio);
    const auto last = impulse::lastAudibleSample(audio);
    ASSERT_GT(last, 0);
    const auto measured = (last + 1) / c.sampleRate;

    EXPECT_GE(reported, measured);
    EXPECT_LE(reported, 2.0 * measured);
}

INSTANTIATE_TEST_SUITE_P(
    DelayAndFeedback, Tail,
    ::testing::Values(TailCase{0.6f, 0.7f, 0.5f, 48000.0}, TailCase{2.0f, 0.9f, 0.5f, 48000.0},
                      TailCase{0.4f, 0.0f, 0.5f, 48000.0}, TailCase{0.4f, 0.9f, 0.5f, 48000.0},
                      TailCase{1.0f, 0.5f, 0.5f, 48000.0}, TailCase{2.0f, 0.3f, 0.5f, 48000.0},
                      TailCase{1.3f, 0.8f, 0.5f, 44100.0}, TailCase{0.6f, 0.9f, 1.0f, 48000.0},
                      TailCase{0.6f, 0.7f, 0.5f, 22050.0}, TailCase{0.6f, 0.7f, 0.5f, 96000.0}));

TEST(Tail, FollowsTheDelayAndFeedbackAsTheyChange)
{
    auto processor = makeProcessor(48000.0, 2);
    const auto atDefaults = processor->getTailLengthSeconds();
    signaltest::setParameter(*processor, "delay", 2.0f);
    const auto longerDelay = processor->getTailLengthSeconds();
    signaltest::setParameter(*processor, "feedback", 0.9f);
    const auto moreFeedback = processor->getTailLengthSeconds();
    signaltest::setParameter(*processor, "feedback", 0.0f);
    const auto noFeedback = processor->getTailLengthSeconds();

    EXPECT_GT(longerDelay, atDefaults);
    EXPECT_GT(moreFeedback, longerDelay);
    EXPECT_LT(noFeedback, longerDelay);
    EXPECT_GE(noFeedback, 2.0);
}
} // namespace
