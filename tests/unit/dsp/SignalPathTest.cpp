#include "support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include "plugin/Parameters.h"

#include <cstring>

// The whole signal path under the hosts' worst habits: extreme settings, odd sample rates, odd and varying
// block sizes, mono layouts and loud input for a long time.

namespace
{
using namespace signaltest;

// With loud input the loop (gain below 1 at every frequency) settles well under this; a runaway, an
// unstable filter or garbage from out-of-range reads would not.
constexpr float outputBound = 100.0f;

const ParameterSpec& spec(const char* id)
{
    for (const auto& entry : parameterTable)
        if (std::strcmp(entry.id, id) == 0)
            return entry;
    throw std::invalid_argument(id);
}

constexpr const char* soundParameters[] = {
    ParameterIds::balance,   ParameterIds::delay, ParameterIds::feedback,  ParameterIds::lfo,
    ParameterIds::frequency, ParameterIds::mix,   ParameterIds::pitchLeft, ParameterIds::pitchRight};

void expectHealthy(const juce::AudioBuffer<float>& audio, const std::string& what)
{
    const auto health = checkHealth(audio);
    EXPECT_TRUE(health.finite) << what;
    EXPECT_TRUE(health.subnormalFree) << what;
    EXPECT_LT(health.peak, outputBound) << what;
}

// Renders noise (and a tail of silence, where the loop decays) through a processor set up by settings.
juce::AudioBuffer<float> renderNoise(double sampleRate, std::initializer_list<Setting> settings,
                                     double seconds, const std::function<int(int)>& blockSize,
                                     int channels = 2)
{
    auto processor = makeProcessor(sampleRate, channels, settings);
    const auto length = (int)(seconds * sampleRate);
    auto audio = noise(channels, length, 1.0f);
    audio.clear(length * 3 / 4, length - length * 3 / 4);
    render(*processor, audio, blockSize);
    return audio;
}

TEST(SignalPath, EveryParameterAtItsLimitsStaysFiniteBoundedAndNormal)
{
    for (const auto* id : soundParameters)
        for (const bool atMaximum : {false, true})
        {
            const auto value = atMaximum ? spec(id).maximum : spec(id).minimum;
            const auto audio = renderNoise(48000.0, {{id, value}}, 2.5, [](int) { return 512; });
            expectHealthy(audio, std::string(id) + " = " + std::to_string(value));
        }
}

TEST(SignalPath, SampleRatesFrom22To192kHz)
{
    const auto all = [](bool atMaximum)
    {
        return [atMaximum](double sampleRate)
        {
            auto processor = makeProcessor(sampleRate, 2);
            for (const auto* id : soundParameters)
                setParameter(*processor, id, atMaximum ? spec(id).maximum : spec(id).minimum);
            return processor;
        };
    };
    const struct
    {
        const char* name;
        std::function<std::unique_ptr<MoonsiftAudioProcessor>(double)> make;
    } setups[] = {{"defaults", [](double sampleRate) { return makeProcessor(sampleRate, 2); }},
                  {"all at minimum", all(false)},
                  {"all at maximum", all(true)}};

    for (const double sampleRate : {22050.0, 44100.0, 96000.0, 192000.0})
        for (const auto& setup : setups)
        {
            auto processor = setup.make(sampleRate);
            auto audio = noise(2, (int)(2.5 * sampleRate), 1.0f);
            render(*processor, audio, [](int block) { return block % 3 == 0 ? 700 : 129; });
            expectHealthy(audio, std::string(setup.name) + " at " + std::to_string(sampleRate));
        }
}

// Frames and echoes carry across block boundaries, so how the host cuts the stream (single samples, empty
// blocks, blocks larger than it announced) changes nothing in the output.
TEST(SignalPath, BlockSizesDoNotChangeTheOutput)
{
    constexpr double seconds = 1.5;
    const std::initializer_list<Setting> settings{{ParameterIds::feedback, 0.9f},
                                                  {ParameterIds::pitchRight, -5.0f}};
    const struct
    {
        const char* name;
        std::function<int(int)> blockSize;
    } cases[] = {
        {"1", [](int) { return 1; }},
        {"63", [](int) { return 63; }},
        {"1024, twice the prepared size", [](int) { return 1024; }},
        {"4096", [](int) { return 4096; }},
        {"varying, with empty blocks", [](int block) { return (block * 7919) % 1500; }},
    };

    for (const int channels : {1, 2})
    {
        const auto reference = renderNoise(
            48000.0, settings, seconds, [](int) { return 512; }, channels);
        for (const auto& c : cases)
        {
            const auto audio = renderNoise(48000.0, settings, seconds, c.blockSize, channels);
            expectHealthy(audio, c.name);
            for (int channel = 0; channel < channels; ++channel)
                EXPECT_EQ(std::memcmp(audio.getReadPointer(channel), reference.getReadPointer(channel),
                                      sizeof(float) * (size_t)audio.getNumSamples()),
                          0)
                    << "blocks of " << c.name << ", " << channels << " channel(s), channel " << channel;
        }
    }
}

TEST(SignalPath, AMinuteOfLoudNoiseAtFullFeedback)
{
    auto processor = makeProcessor(
        48000.0, 2, {{ParameterIds::feedback, 0.9f}, {ParameterIds::mix, 1.0f}, {ParameterIds::lfo, 1.0f}});
    juce::AudioBuffer<float> block(2, 512);
    juce::Random random(7);
    juce::MidiBuffer midi;
    Health health;
    for (int i = 0; i < 60 * 48000 / 512; ++i)
    {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 512; ++s)
                block.setSample(c, s, 2.0f * random.nextFloat() - 1.0f);
        processor->processBlock(block, midi);
        const auto blockHealth = checkHealth(block);
        health.finite = health.finite && blockHealth.finite;
        health.subnormalFree = health.subnormalFree && blockHealth.subnormalFree;
        health.peak = juce::jmax(health.peak, blockHealth.peak);
    }
    EXPECT_TRUE(health.finite);
    EXPECT_TRUE(health.subnormalFree);
    EXPECT_LT(health.peak, outputBound);
    EXPECT_GT(health.peak, 1.0f) << "the loop is still running";
}

TEST(SignalPath, TinyInputLeavesNoSubnormalOutput)
{
    // Input at and below the smallest normal float, then silence while the echoes die away.
    auto processor = makeProcessor(48000.0, 2, {{ParameterIds::feedback, 0.9f}});
    juce::AudioBuffer<float> audio(2, 20 * 48000);
    audio.clear();
    const float tiny[] = {1.0e-30f, 2.0e-38f, 1.0e-39f, -1.0e-40f, 1.0e-45f};
    for (int i = 0; i < 48000; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample(c, i, tiny[(size_t)(i + c) % std::size(tiny)] * (i % 2 == 0 ? 1.0f : -1.0f));
    render(*processor, audio);
    expectHealthy(audio, "tiny input");
}

// A mono plug-in runs the loop with a copy of its one channel on the right and plays the mean of the two
// sides: exactly what a stereo plug-in makes of the same channel on both sides, averaged.
TEST(SignalPath, MonoPlaysTheMeanOfTheLoopsTwoSides)
{
    const std::initializer_list<Setting> stereoSettings{
        {ParameterIds::pitchLeft, 5.0f}, {ParameterIds::pitchRight, 5.0f}, {ParameterIds::balance, 0.3f}};
    auto stereo = makeProcessor(48000.0, 2, stereoSettings);
    // pitchRight has nothing to shift in a mono plug-in.
    auto mono = makeProcessor(
        48000.0, 1,
        {{ParameterIds::pitchLeft, 5.0f}, {ParameterIds::pitchRight, -12.0f}, {ParameterIds::balance, 0.3f}});

    const auto input = noise(1, 3 * 48000, 0.5f);
    juce::AudioBuffer<float> both(2, input.getNumSamples());
    both.copyFrom(0, 0, input, 0, 0, input.getNumSamples());
    both.copyFrom(1, 0, input, 0, 0, input.getNumSamples());
    render(*stereo, both);
    auto single = input;
    render(*mono, single, 4096); // blocks longer than the mono copy's scratch

    int mismatches = 0;
    for (int i = 0; i < single.getNumSamples(); ++i)
        mismatches += single.getSample(0, i) != (both.getSample(0, i) + both.getSample(1, i)) * 0.5f ? 1 : 0;
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(single.getMagnitude(0, 0, single.getNumSamples()), 0.1f);
}

TEST(SignalPath, MonoTouchesNothingOutsideChannelZero)
{
    auto mono = makeProcessor(48000.0, 1);
    auto audio = noise(2, 8192, 0.5f);
    const auto untouched = audio;
    render(*mono, audio);
    EXPECT_EQ(std::memcmp(audio.getReadPointer(1), untouched.getReadPointer(1), sizeof(float) * 8192), 0);
    EXPECT_NE(std::memcmp(audio.getReadPointer(0), untouched.getReadPointer(0), sizeof(float) * 8192), 0);
}
} // namespace
