#include "HostedPlugin.h"
#include "support/ImpulseResponse.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const char* const expectedNames[] = {"Balance",   "Delay",      "Feedback", "Lfo",       "Frequency", "Mix",
                                     "PitchLeft", "PitchRight", "Bypass",   "ShowKnobs", "Presets"};

juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

void fillWithSine(juce::AudioBuffer<float>& buffer, int startSample)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i,
                             0.5f *
                                 (float)std::sin(2.0 * juce::MathConstants<double>::pi *
                                                 (440.0 + 110.0 * channel) * (startSample + i) / sampleRate));
}

// Runs a second of a two-tone sine through the plug-in and reports whether the output was the input
// exactly, and whether it stayed finite and bounded.
struct RunResult
{
    bool identicalToInput = true;
    bool finiteAndBounded = true;
    double outputEnergy = 0.0;
};

RunResult runOneSecond(juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay(sampleRate, blockSize);
    RunResult result;
    juce::MidiBuffer midi;
    for (int start = 0; start < (int)sampleRate; start += blockSize)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        fillWithSine(buffer, start);
        const auto input = buffer;
        plugin.processBlock(buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = buffer.getSample(channel, i);
                result.identicalToInput &= sample == input.getSample(channel, i);
                result.finiteAndBounded &= std::isfinite(sample) && std::abs(sample) < 100.0f;
                result.outputEnergy += (double)sample * sample;
            }
    }
    plugin.releaseResources();
    return result;
}

class HostedFormat : public ::testing::TestWithParam<const char*>
{
protected:
    // One format for the whole test: a second instance may be loaded while the first still lives.
    void SetUp() override
    {
        if (isVst3())
            formatUnderTest = std::make_unique<juce::VST3PluginFormat>();
        else
            formatUnderTest = std::make_unique<juce::LV2PluginFormat>();
    }

    bool isVst3() const { return juce::String(GetParam()) == "VST3"; }

    HostedPlugin load()
    {
        return loadPlugin(*formatUnderTest, isVst3() ? MOONSIFT_VST3_PATH : MOONSIFT_LV2_PATH, sampleRate,
                          blockSize);
    }

    std::unique_ptr<juce::AudioPluginFormat> formatUnderTest;
};

TEST_P(HostedFormat, DescribesItselfAsMoonsiftByCrowfen)
{
    const auto hosted = load();
    ASSERT_NE(hosted.instance, nullptr) << hosted.error;
    EXPECT_EQ(hosted.description.name, "Moonsift");
    EXPECT_EQ(hosted.description.manufacturerName, "Crowfen");
    EXPECT_FALSE(hosted.description.isInstrument);
    EXPECT_EQ(hosted.description.numInputChannels, 2);
    EXPECT_EQ(hosted.description.numOutputChannels, 2);
    EXPECT_FALSE(hosted.instance->acceptsMidi());
    EXPECT_FALSE(hosted.instance->producesMidi());
    EXPECT_TRUE(hosted.instance->hasEditor());
    if (juce::String(GetParam()) == "VST3")
    {
        EXPECT_EQ(hosted.description.version, MOONSIFT_VERSION_STRING);
        EXPECT_EQ(hosted.description.category, "Fx");
    }
}

TEST_P(HostedFormat, ShowsTheElevenParametersInOrder)
{
    const auto hosted = load();
    ASSERT_NE(hosted.instance, nullptr) << hosted.error;
    const auto& parameters = hosted.instance->getParameters();
    // The format wrappers add their own host-bypass parameter to ours. A VST3 host sees our order; an LV2
    // host lists the ports in the order its description gives them.
    ASSERT_EQ(parameters.size(), 12);
    if (juce::String(GetParam()) == "VST3")
    {
        for (int index = 0; index < 11; ++index)
            EXPECT_EQ(parameters[index]->getName(100), expectedNames[index]) << index;
        EXPECT_EQ(hosted.instance->getBypassParameter(), parameters[11]);
    }
    else
    {
        for (const auto* name : expectedNames)
            EXPECT_NE(parameterNamed(*hosted.instance, name), nullptr) << name;
    }

    auto* delay = parameterNamed(*hosted.instance, "Delay");
    ASSERT_NE(delay, nullptr);
    EXPECT_NEAR(delay->getDefaultValue(), (0.6f - 0.4f) / 1.6f, 1e-6f);
    if (juce::String(GetParam()) == "VST3")
    {
        // Only VST3 asks the plug-in for its value texts; an LV2 host formats the numbers itself.
        EXPECT_EQ(delay->getText(delay->getDefaultValue(), 100), "0.60");
        auto* pitch = parameterNamed(*hosted.instance, "PitchLeft");
        ASSERT_NE(pitch, nullptr);
        EXPECT_EQ(pitch->getText(pitch->getDefaultValue(), 100), "7");
        EXPECT_EQ(pitch->getText(0.0f, 100), "-12");
    }
}

TEST_P(HostedFormat, StateSavedByOneInstanceRestoresInAnother)
{
    auto first = load();
    ASSERT_NE(first.instance, nullptr) << first.error;
    for (const auto* name : {"Delay", "PitchRight"})
        ASSERT_NE(parameterNamed(*first.instance, name), nullptr) << name;
    parameterNamed(*first.instance, "Delay")->setValueNotifyingHost(1.0f);
    parameterNamed(*first.instance, "PitchRight")->setValueNotifyingHost(0.0f);
    // Some formats hand parameter changes to the plug-in with the next block, as a host's automation does.
    runOneSecond(*first.instance);
    juce::MemoryBlock state;
    first.instance->getStateInformation(state);

    auto second = load();
    ASSERT_NE(second.instance, nullptr) << second.error;
    second.instance->setStateInformation(state.getData(), (int)state.getSize());
    runOneSecond(*second.instance);
    EXPECT_FLOAT_EQ(parameterNamed(*second.instance, "Delay")->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(parameterNamed(*second.instance, "PitchRight")->getValue(), 0.0f);
    juce::MemoryBlock restoredState;
    second.instance->getStateInformation(restoredState);
    EXPECT_EQ(restoredState, state);
}

TEST_P(HostedFormat, ProcessesAudioAndItsOwnBypassPassesTheInputThrough)
{
    auto hosted = load();
    ASSERT_NE(hosted.instance, nullptr) << hosted.error;
    const auto active = runOneSecond(*hosted.instance);
    EXPECT_TRUE(active.finiteAndBounded);
    EXPECT_GT(active.outputEnergy, 0.0);
    EXPECT_FALSE(active.identicalToInput);

    // JUCE's LV2 host prepares a new plug-in instance from the old one's saved state, and saving copies the
    // bypass setting the plug-in runs with into its Bypass parameter: only a VST3 host can switch the
    // plug-in's own bypass through that parameter before preparing.
    if (juce::String(GetParam()) == "VST3")
    {
        hosted.instance->getParameters()[8]->setValueNotifyingHost(1.0f);
        EXPECT_TRUE(runOneSecond(*hosted.instance).identicalToInput);
    }
}

void setPlain(juce::AudioPluginInstance& plugin, const juce::String& name, float minimum, float maximum,
              float plainValue)
{
    auto* parameter = parameterNamed(plugin, name);
    ASSERT_NE(parameter, nullptr) << name;
    parameter->setValueNotifyingHost((plainValue - minimum) / (maximum - minimum));
}

// Runs audio through the plug-in in place, block by block.
void play(juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin(blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), 2, start, length);
        midi.clear();
        plugin.processBlock(view, midi);
    }
}

// Silent blocks, through which a format that hands parameter changes over with the audio delivers them.
void settle(juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> silence(2, 4 * blockSize);
    silence.clear();
    play(plugin, silence);
}

TEST_P(HostedFormat, TellsTheHostItsLatencyAndAClickComesOutThatLate)
{
    auto hosted = load();
    ASSERT_NE(hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    plugin.prepareToPlay(sampleRate, blockSize);
    // Mix 0 sets the echoes aside; pitch 0 leaves the click a click.
    setPlain(plugin, "Mix", 0.0f, 1.0f, 0.0f);
    setPlain(plugin, "PitchLeft", -12.0f, 12.0f, 0.0f);
    setPlain(plugin, "PitchRight", -12.0f, 12.0f, 0.0f);
    // An LV2 host reads it from the latency port, which the plug-in writes with every block.
    settle(plugin);
    EXPECT_EQ(plugin.getLatencySamples(), 512);

    const int clickAt = 700;
    auto audio = impulse::click(8 * blockSize, clickAt);
    play(plugin, audio);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ(impulse::loudestSample(audio, channel), clickAt + plugin.getLatencySamples()) << channel;
    plugin.releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedFormat, ::testing::Values("VST3", "LV2"));

HostedPlugin loadVst3()
{
    static juce::VST3PluginFormat format;
    return loadPlugin(format, MOONSIFT_VST3_PATH, sampleRate, blockSize);
}

// Seconds from a full-scale click until the plug-in's output stays below -90 dBFS, as rendered.
double renderedTail(juce::AudioPluginInstance& plugin, double atMost)
{
    auto audio = impulse::click((int)(atMost * sampleRate));
    play(plugin, audio);
    return (impulse::lastAudibleSample(audio) + 1) / sampleRate;
}

TEST(HostedVst3, TheTailFollowsTheSettingsAndCoversTheEchoes)
{
    auto hosted = loadVst3();
    ASSERT_NE(hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    plugin.prepareToPlay(sampleRate, blockSize);
    setPlain(plugin, "PitchLeft", -12.0f, 12.0f, 0.0f);
    setPlain(plugin, "PitchRight", -12.0f, 12.0f, 0.0f);
    settle(plugin);
    const auto atDefaults = plugin.getTailLengthSeconds();
    const auto renderedAtDefaults = renderedTail(plugin, 2.0 * atDefaults + 1.0);
    EXPECT_GE(atDefaults, renderedAtDefaults);
    EXPECT_LE(atDefaults, 2.0 * renderedAtDefaults);

    // A long delay with the most feedback: the echoes last several times as long.
    setPlain(plugin, "Delay", 0.4f, 2.0f, 2.0f);
    setPlain(plugin, "Feedback", 0.0f, 0.9f, 0.9f);
    plugin.prepareToPlay(sampleRate, blockSize);
    settle(plugin);
    const auto longest = plugin.getTailLengthSeconds();
    EXPECT_GT(longest, 3.0 * atDefaults);
    const auto renderedLongest = renderedTail(plugin, 2.0 * longest + 1.0);
    EXPECT_GE(longest, renderedLongest);
    EXPECT_LE(longest, 2.0 * renderedLongest);
    plugin.releaseResources();
}

TEST(HostedVst3, IntegerParametersAndSwitchesComeInWholeSteps)
{
    const struct
    {
        const char* name;
        int minimum;
        int steps; // 0: continuous
    } cases[] = {{"Balance", 0, 0},   {"Delay", 0, 0},     {"Feedback", 0, 0},     {"Lfo", 0, 0},
                 {"Frequency", 0, 0}, {"Mix", 0, 0},       {"PitchLeft", -12, 25}, {"PitchRight", -12, 25},
                 {"Bypass", 0, 2},    {"ShowKnobs", 0, 2}, {"Presets", 1, 10}};

    auto hosted = loadVst3();
    ASSERT_NE(hosted.instance, nullptr) << hosted.error;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* parameter = parameterNamed(*hosted.instance, c.name);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->isDiscrete(), c.steps > 0);
        if (c.steps == 0)
            continue;
        EXPECT_EQ(parameter->getNumSteps(), c.steps);
        // Each step is one whole number of the range.
        for (int step = 0; step < c.steps; ++step)
            EXPECT_EQ(parameter->getText((float)step / (float)(c.steps - 1), 100),
                      juce::String(c.minimum + step));
    }
}
} // namespace
