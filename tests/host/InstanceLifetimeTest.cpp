// Instances created and freed one after another, each after a moment of processing while its parameters
// move, as in a session whose tracks come and go. Inside the plug-in a message thread of its own runs the
// parameter tree's timer meanwhile (the LV2 client starts one); freeing an instance on the host's thread
// must not leave that thread in the middle of reading it, which the sanitized build of these tests sees.
// MOONSIFT_INSTANCE_CYCLES sets how many instances come and go (the sanitizer stage makes a few hundred).

#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

int cyclesToRun()
{
    const auto* text = std::getenv("MOONSIFT_INSTANCE_CYCLES");
    return text != nullptr ? juce::jmax(1, juce::String(text).getIntValue()) : 30;
}

// Blocks of noise at about the pace of a real-time host, every parameter moved before each, for somewhat
// longer than the parameter tree's timer takes to fire a few times; how much longer varies, so that the
// instances go at every point of its cycle.
void liveAWhile(juce::AudioPluginInstance& plugin, juce::Random& random)
{
    plugin.prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const auto end = juce::Time::getMillisecondCounterHiRes() + 120.0 + random.nextInt(80);
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        for (auto* parameter : plugin.getParameters())
            parameter->setValueNotifyingHost(random.nextFloat());
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(channel, i, random.nextFloat() - 0.5f);
        plugin.processBlock(buffer, midi);
        juce::Thread::sleep(2);
    }
    plugin.releaseResources();
}

class InstanceLifetime : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (isVst3())
            format = std::make_unique<juce::VST3PluginFormat>();
        else
            format = std::make_unique<juce::LV2PluginFormat>();
    }

    bool isVst3() const { return juce::String(GetParam()) == "VST3"; }

    std::unique_ptr<juce::AudioPluginFormat> format;
};

TEST_P(InstanceLifetime, InstancesFreedWhileTheirParametersMoveGoCleanly)
{
    juce::Random random(11);
    const auto cycles = cyclesToRun();
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE(testing::Message() << "instance " << cycle);
        auto hosted =
            loadPlugin(*format, isVst3() ? MOONSIFT_VST3_PATH : MOONSIFT_LV2_PATH, sampleRate, blockSize);
        ASSERT_NE(hosted.instance, nullptr) << hosted.error;
        liveAWhile(*hosted.instance, random);
        hosted.instance.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, InstanceLifetime, ::testing::Values("VST3", "LV2"));
} // namespace
