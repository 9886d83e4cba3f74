#include "dsp/PingPongDelay.h"
#include "support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include "ReferenceEngine.h"
#include "dsp/VectorArch.h"
#include "plugin/Parameters.h"

#include <cmath>
#include <random>

namespace
{
using namespace signaltest;

constexpr double sampleRate = 48000.0;
constexpr int impulseAt = 4096;
constexpr int shifterDelay = 512;
// 0.6 s at 48 kHz, as the loop computes it in float: 28800.002 samples.
constexpr int delaySamples = 28800;

// When the k-th echo (k = 1 is the first) of a left impulse at impulseAt leaves the plug-in.
constexpr int echoAt(int k)
{
    return impulseAt + shifterDelay + k * delaySamples;
}

// An echo, or the direct sound, with what surrounds it: the pitch shifter's frames spread rounding noise up
// to 511 samples to either side, and the loop filter rings for a few thousand samples. The filter passes no
// DC, so over the whole window it adds nothing to the sum and the sum is the loop's plain gain.
float echoSum(const juce::AudioBuffer<float>& audio, int channel, int at)
{
    return sumOver(audio, channel, at - 600, at + 4000);
}

// Up to this sample nothing of an echo at `at` can have arrived.
constexpr int silentUntil(int at)
{
    return at - 600;
}

// An unshifted, unswept plug-in: the pitch shifter passes the signal on 512 samples late and the loop
// filter stays centred on 750 Hz.
std::unique_ptr<MoonsiftAudioProcessor> makeEchoProcessor(std::initializer_list<Setting> settings)
{
    auto processor = makeProcessor(sampleRate, 2,
                                   {{ParameterIds::pitchLeft, 0.0f},
                                    {ParameterIds::pitchRight, 0.0f},
                                    {ParameterIds::balance, 0.5f},
                                    {ParameterIds::delay, 0.6f},
                                    {ParameterIds::mix, 1.0f},
                                    {ParameterIds::lfo, 0.0f},
                                    {ParameterIds::frequency, 0.0f}});
    for (const auto& setting : settings)
        setParameter(*processor, setting.id, setting.value);
    return processor;
}

juce::AudioBuffer<float> leftImpulse(int numSamples)
{
    juce::AudioBuffer<float> audio(2, numSamples);
    audio.clear();
    audio.setSample(0, impulseAt, 1.0f);
    return audio;
}

TEST(PingPongDelay, LineHoldsFiveSecondsAndOneSampleAndWraps)
{
    const struct
    {
        double sampleRate;
        int length;
    } cases[] = {{44100.0, 220501}, {48000.0, 240001}};

    for (const auto& c : cases)
    {
        PingPongDelay loop;
        loop.prepare({c.sampleRate, 512, 2});
        loop.setParameters(BlockParameters{});
        EXPECT_EQ(loop.getDelayLength(), c.length);
        EXPECT_EQ(loop.getDelayWritePos(), 0);

        std::vector<float> left(4096, 0.0f), right(4096, 0.0f);
        for (int remaining = c.length - 1; remaining > 0; remaining -= 4096)
            loop.process(left.data(), right.data(), juce::jmin(remaining, 4096));
        EXPECT_EQ(loop.getDelayWritePos(), c.length - 1);
        loop.process(left.data(), right.data(), 1);
        EXPECT_EQ(loop.getDelayWritePos(), 0);
    }
}

// The first echo is 7 x 1/2 x 1/2 of the impulse (output gain, the blend's unfiltered half, the left weight);
// each further one has been through the feedback and the blend once more, so it is (feedback / 2) times the
// one before, on the other side.
TEST(PingPongDelay, ImpulseEchoesAlternateSidesScaledByTheFeedback)
{
    for (const float feedback : {0.0f, 0.5f, 0.9f})
    {
        auto processor = makeEchoProcessor({{ParameterIds::feedback, feedback}});
        auto audio = leftImpulse(echoAt(4) + 5000);
        render(*processor, audio);

        EXPECT_EQ(peakIn(audio, 0, 0, silentUntil(echoAt(1))), 0.0f) << "nothing before the first echo";
        EXPECT_EQ(peakIn(audio, 1, 0, silentUntil(echoAt(2))), 0.0f)
            << "the right side waits for the second echo";

        float expected = 7.0f * 0.5f * 0.5f;
        for (int k = 1; k <= 4; ++k)
        {
            const int side = (k - 1) % 2;
            EXPECT_NEAR(echoSum(audio, side, echoAt(k)), expected, 0.002f * expected + 1.0e-4f)
                << "feedback " << feedback << ", echo " << k;
            EXPECT_NEAR(echoSum(audio, 1 - side, echoAt(k)), 0.0f, 1.0e-4f)
                << "feedback " << feedback << ", echo " << k << " on the other side";
            expected *= feedback * 0.5f;
        }
    }
}

TEST(PingPongDelay, MixZeroPlaysTheInputButKeepsFillingTheLines)
{
    constexpr int mixRaisedAt = echoAt(1) - 10000;
    for (const bool raiseMix : {false, true})
    {
        auto processor = makeEchoProcessor({{ParameterIds::feedback, 0.5f}, {ParameterIds::mix, 0.0f}});
        auto audio = leftImpulse(echoAt(1) + 5000);
        render(
            *processor, audio, [](int) { return 512; },
            [&](int start)
            {
                if (raiseMix && start >= mixRaisedAt)
                    setParameter(*processor, ParameterIds::mix, 1.0f);
            });

        const auto direct = impulseAt + shifterDelay;
        EXPECT_NEAR(echoSum(audio, 0, direct), 1.75f, 0.004f) << "7 x the blend of the weighted input";
        EXPECT_LT(peakIn(audio, 0, direct + 4000, mixRaisedAt), 1.0e-6f);
        EXPECT_NEAR(echoSum(audio, 0, echoAt(1)), raiseMix ? 1.75f : 0.0f, 0.004f)
            << (raiseMix ? "the echo was written while mix was 0" : "mix 0 plays no echo");
    }
}

TEST(PingPongDelay, BypassedBlocksKeepTheLines)
{
    constexpr int bypassFrom = impulseAt + shifterDelay + 4096;
    constexpr int bypassLength = 4800;
    auto processor = makeEchoProcessor({{ParameterIds::feedback, 0.5f}});
    auto audio = leftImpulse(echoAt(1) + bypassLength + 5000);
    render(
        *processor, audio, [](int) { return 64; },
        [&processor](int start) {
            processor->editorConnection().setBypassed(start >= bypassFrom &&
                                                      start < bypassFrom + bypassLength);
        });

    // The lines stand still while bypassed, so the echo comes late by the bypassed time.
    EXPECT_EQ(peakIn(audio, 0, bypassFrom + bypassLength, silentUntil(echoAt(1) + bypassLength)), 0.0f);
    EXPECT_NEAR(echoSum(audio, 0, echoAt(1) + bypassLength), 1.75f, 0.004f);
}

TEST(PingPongDelay, BalanceWeightsTheSidesLinearly)
{
    // 0.3: the left keeps 0.7 and the right 0.3, for the direct sound (mix 0) of an impulse on each side.
    auto processor = makeEchoProcessor({{ParameterIds::balance, 0.3f}, {ParameterIds::mix, 0.0f}});
    juce::AudioBuffer<float> audio(2, impulseAt + 5000);
    audio.clear();
    audio.setSample(0, impulseAt, 1.0f);
    audio.setSample(1, impulseAt, 1.0f);
    render(*processor, audio);

    const auto direct = impulseAt + shifterDelay;
    EXPECT_NEAR(echoSum(audio, 0, direct), 7.0f * 0.5f * 0.7f, 0.005f);
    EXPECT_NEAR(echoSum(audio, 1, direct), 7.0f * 0.5f * 0.3f, 0.003f);
}

struct LoopRun
{
    std::vector<float> left, right;
};

// Noise on both sides (only the left for a mono loop).
LoopRun noiseInput(bool stereo)
{
    constexpr int length = 45000; // at 8 kHz, past the line's end (40001)
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    LoopRun run{std::vector<float>(length), std::vector<float>(stereo ? length : 0)};
    for (auto& x : run.left)
        x = noise(random);
    for (auto& x : run.right)
        x = noise(random);
    return run;
}

// The input through a loop of its own at 8 kHz, in blocks of blockLength, prepared for arch.
LoopRun runLoop(LoopRun run, VectorArch arch, float delay, int blockLength)
{
    const bool stereo = !run.right.empty();
    overrideVectorArch(arch);
    PingPongDelay loop;
    loop.prepare({8000.0, 512, stereo ? 2u : 1u});
    overrideVectorArch(std::nullopt);
    BlockParameters p;
    p.delay = delay;
    p.feedback = 0.9f;
    p.mix = 0.8f;
    p.balance = 0.4f;
    loop.setParameters(p);

    const auto length = (int)run.left.size();
    for (int start = 0; start < length; start += blockLength)
        loop.process(run.left.data() + start, stereo ? run.right.data() + start : nullptr,
                     juce::jmin(blockLength, length - start));
    return run;
}

// However a block is cut into runs and whichever instruction set takes them, each sample goes through the
// same operations as it would alone: the loop's output is the same to the bit. A delay shorter than a run
// reads what the run itself writes and is taken sample by sample. Blocks of 4096 make runs of whole batches,
// taken where they are, some of them across the lines' end; blocks of 100 end in part of a batch.
TEST(PingPongDelay, RunsOfEitherInstructionSetGiveTheSameSamplesAsOneSampleAtATime)
{
    for (const bool stereo : {true, false})
        for (const float delay : {0.4f, 1.9999f, 0.001f})
        {
            const auto alone = runLoop(noiseInput(stereo), VectorArch::sse2, delay, 1);
            EXPECT_NE(alone.left, noiseInput(stereo).left);
            for (const auto arch : {VectorArch::sse2, VectorArch::avx2})
                for (const int blockLength : {4096, 100})
                {
                    const auto inRuns = runLoop(noiseInput(stereo), arch, delay, blockLength);
                    ASSERT_EQ(inRuns.left, alone.left)
                        << "delay " << delay << (stereo ? ", stereo" : ", mono") << ", blocks of "
                        << blockLength;
                    ASSERT_EQ(inRuns.right, alone.right)
                        << "delay " << delay << ", blocks of " << blockLength;
                }
        }
}

// A read position on the write position (no delay, or a whole line's length) would read the sample about to
// be replaced: such samples pass through untouched.
TEST(PingPongDelay, ADelayOfNothingOrTheWholeLinePassesTheInputThrough)
{
    for (const float delay : {0.0f, 40001.0f / 8000.0f})
        for (const bool stereo : {true, false})
        {
            const auto input = noiseInput(stereo);
            const auto output = runLoop(input, VectorArch::sse2, delay, 512);
            EXPECT_EQ(output.left, input.left) << delay;
            EXPECT_EQ(output.right, input.right) << delay;
        }
}
// Against the reference engine's loop (every operation in the plain order, one sample at a time): the
// same loop rounds differently in places (the design's series, the filter's grouping), and with the
// feedback high that drifts only by rounding noise. Bursts of noise with silence between them, so that the
// echoes and the filter's ringing are heard on their own too.
TEST(PingPongDelay, SoundsAsTheReferenceLoop)
{
    const struct
    {
        double sampleRate;
        float delay, feedback, lfo, frequency, balance, mix;
    } cases[] = {{48000.0, 0.6f, 0.7f, 0.8f, 2.0f, 0.5f, 0.5f},
                 {44100.0, 0.43f, 0.9f, 0.0f, 5.0f, 0.3f, 1.0f},
                 {48000.0, 1.1f, 0.9f, 1.0f, 0.5f, 0.7f, 0.8f}};
    for (const auto& c : cases)
    {
        const int length = (int)(3.0 * c.sampleRate);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        juce::AudioBuffer<float> input(2, length);
        for (int i = 0; i < length; ++i)
        {
            const bool burst = (i / (int)(0.25 * c.sampleRate)) % 3 == 0;
            input.setSample(0, i, burst ? 0.8f * noise(random) : 0.0f);
            input.setSample(1, i, burst ? 0.5f * noise(random) : 0.0f);
        }

        ReferenceEngine reference;
        reference.prepare(c.sampleRate, 2);
        const ReferenceSettings settings{0.0f,       0.0f,  c.balance, c.delay,
                                         c.feedback, c.mix, c.lfo,     c.frequency};
        PingPongDelay loop;
        loop.prepare({c.sampleRate, 512, 2});
        BlockParameters p;
        p.balance = c.balance;
        p.delay = c.delay;
        p.feedback = c.feedback;
        p.mix = c.mix;
        p.lfo = c.lfo;
        p.frequency = c.frequency;
        loop.setParameters(p);

        auto expected = input;
        auto actual = input;
        for (int start = 0; start < length; start += 512)
        {
            const int n = juce::jmin(512, length - start);
            reference.runDelayLoop(expected.getWritePointer(0, start), expected.getWritePointer(1, start), n,
                                   settings);
            loop.process(actual.getWritePointer(0, start), actual.getWritePointer(1, start), n);
        }
        for (int side = 0; side < 2; ++side)
        {
            double signal = 0.0, error = 0.0;
            for (int i = 0; i < length; ++i)
            {
                const double e = expected.getSample(side, i);
                signal += e * e;
                error += (actual.getSample(side, i) - e) * (actual.getSample(side, i) - e);
            }
            const double errorDb = 10.0 * std::log10(error / signal);
            EXPECT_LT(errorDb, -100.0) << c.sampleRate << " Hz, delay " << c.delay << ", side " << side;
        }
    }
}
} // namespace
