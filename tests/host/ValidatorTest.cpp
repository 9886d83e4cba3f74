// What the strictest plug-in validators do to a VST3 module, done through our own host path: editors
// opened and closed over and over, automation while processing, state carried between instances, processing
// straight after loading, instances and the module itself loaded and unloaded again and again, and every
// parameter's text shown and read back.

#include "HostedPlugin.h"
#include "plugin/Parameters.h"
#include "stress/MessageDispatch.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

// The start of the VST3 factory interface as its vtable lays it out (the three methods every VST3 interface
// begins with, then the factory's own): enough to count a module's classes without the SDK's headers. Outside
// the anonymous namespace, so that the compiler cannot conclude that nothing implements it.
class PluginFactoryStart
{
public:
    virtual std::int32_t queryInterface(const char* interfaceId, void** object) = 0;
    virtual std::uint32_t addRef() = 0;
    virtual std::uint32_t release() = 0;
    virtual std::int32_t getFactoryInfo(void* info) = 0;
    virtual std::int32_t countClasses() = 0;

protected:
    ~PluginFactoryStart() = default;
};

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numOwnParameters = (int)parameterTable.size();

struct OutputCheck
{
    std::int64_t samplesOutOfBounds = 0;
    double energy = 0.0;
};

// Blocks of noise of random length up to the prepared size, empty ones included.
void processNoise(juce::AudioPluginInstance& plugin, int numBlocks, juce::Random& random, OutputCheck& check)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        const auto numSamples = random.nextInt(blockSize + 1);
        buffer.setSize(2, numSamples, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample(channel, i, random.nextFloat() * 2.0f - 1.0f);
        plugin.processBlock(buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
            {
                const auto sample = buffer.getSample(channel, i);
                if (!(std::abs(sample) < 1000.0f))
                    ++check.samplesOutOfBounds;
                else
                    check.energy += (double)sample * sample;
            }
    }
}

juce::MemoryBlock savedState(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    return state;
}

// A normalised value that is exactly one of the parameter's legal values.
float legalValue(const ParameterSpec& spec, juce::Random& random)
{
    const auto step = spec.isInteger ? 1.0f : 0.01f;
    const auto numSteps = juce::roundToInt((spec.maximum - spec.minimum) / step);
    const auto plain = spec.minimum + step * (float)random.nextInt(numSteps + 1);
    return (plain - spec.minimum) / (spec.maximum - spec.minimum);
}

std::vector<float> legalValues(juce::Random& random)
{
    std::vector<float> values;
    for (const auto& spec : parameterTable)
        values.push_back(legalValue(spec, random));
    return values;
}

void setOwnParameters(juce::AudioPluginInstance& plugin, const std::vector<float>& values)
{
    for (int index = 0; index < numOwnParameters; ++index)
        plugin.getParameters()[index]->setValueNotifyingHost(values[(size_t)index]);
}

void expectOwnParameters(juce::AudioPluginInstance& plugin, const std::vector<float>& values)
{
    for (int index = 0; index < numOwnParameters; ++index)
        EXPECT_NEAR(plugin.getParameters()[index]->getValue(), values[(size_t)index], 1.0e-5f)
            << parameterTable[(size_t)index].id;
}

class Vst3Validation : public ::testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        auto hosted = loadPlugin(format, MOONSIFT_VST3_PATH, sampleRate, blockSize);
        EXPECT_NE(hosted.instance, nullptr) << hosted.error;
        return std::move(hosted.instance);
    }

    juce::VST3PluginFormat format;
    juce::Random random{7};
};

TEST_F(Vst3Validation, EditorOpensAndClosesManyTimesOnOneInstance)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(sampleRate, blockSize);
    OutputCheck check;
    for (int opening = 0; opening < 40; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr) << "opening " << opening;
        EXPECT_EQ(plugin->getActiveEditor(), editor.get());
        EXPECT_EQ(editor->getWidth(), 720);
        EXPECT_EQ(editor->getHeight(), 405);
        processNoise(*plugin, 2, random, check);
        deliverPendingMessages();
        editor.reset();
        EXPECT_EQ(plugin->getActiveEditor(), nullptr);
        deliverPendingMessages();
    }
    EXPECT_EQ(check.samplesOutOfBounds, 0);
}

// A host's automation lanes run on the message thread while its audio thread processes; the values set
// last are the ones the plug-in keeps.
TEST_F(Vst3Validation, ParametersSetWhileProcessingAllArrive)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(sampleRate, blockSize);

    std::atomic<bool> keepProcessing{true};
    OutputCheck check;
    std::thread audioThread(
        [&]
        {
            juce::Random audioRandom(8);
            while (keepProcessing)
                processNoise(*plugin, 1, audioRandom, check);
        });
    for (int sweep = 0; sweep < 2000; ++sweep)
        for (auto* parameter : plugin->getParameters())
            parameter->setValueNotifyingHost(random.nextFloat());
    const auto finalValues = legalValues(random);
    setOwnParameters(*plugin, finalValues);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    keepProcessing = false;
    audioThread.join();
    EXPECT_EQ(check.samplesOutOfBounds, 0);

    // A transport restart takes the settings parameters into the plug-in's settings as well. (JUCE's host
    // skips a prepare at the rate and size it is already prepared for.)
    plugin->releaseResources();
    plugin->prepareToPlay(sampleRate, blockSize);
    const auto state = savedState(*plugin);
    auto restored = load();
    ASSERT_NE(restored, nullptr);
    restored->setStateInformation(state.getData(), (int)state.getSize());
    expectOwnParameters(*restored, finalValues);
}

struct RestoreOrder
{
    const char* name;
    bool prepareBeforeRestore;
    bool prepareAfterRestore;
};

class StateIntoAFreshInstance : public Vst3Validation, public ::testing::WithParamInterface<RestoreOrder>
{
};

TEST_P(StateIntoAFreshInstance, TakesEveryParameterAndSavesTheSameState)
{
    const auto& order = GetParam();
    auto original = load();
    ASSERT_NE(original, nullptr);
    const auto values = legalValues(random);
    setOwnParameters(*original, values);
    original->prepareToPlay(sampleRate, blockSize);
    OutputCheck check;
    processNoise(*original, 10, random, check);
    const auto state = savedState(*original);

    auto fresh = load();
    ASSERT_NE(fresh, nullptr);
    if (order.prepareBeforeRestore)
    {
        fresh->prepareToPlay(sampleRate, blockSize);
        processNoise(*fresh, 10, random, check);
    }
    fresh->setStateInformation(state.getData(), (int)state.getSize());
    if (order.prepareAfterRestore)
    {
        fresh->releaseResources();
        fresh->prepareToPlay(sampleRate, blockSize);
    }
    processNoise(*fresh, 10, random, check);

    expectOwnParameters(*fresh, values);
    EXPECT_EQ(check.samplesOutOfBounds, 0);
    // Bypass, the knob view and the preset reach the plug-in's settings with the state, so its next save
    // holds them whether a prepare followed or not.
    EXPECT_EQ(savedState(*fresh), state);
}

INSTANTIATE_TEST_SUITE_P(Orders, StateIntoAFreshInstance,
                         ::testing::Values(RestoreOrder{"restoreThenPrepare", false, true},
                                           RestoreOrder{"prepareRestorePrepare", true, true},
                                           RestoreOrder{"restoreWhileRunning", true, false}),
                         [](const auto& orderInfo) { return std::string(orderInfo.param.name); });

TEST_F(Vst3Validation, ProcessesStraightAfterLoadingWithoutAnyStateRestore)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(sampleRate, blockSize);
    OutputCheck check;
    processNoise(*plugin, 200, random, check);
    EXPECT_EQ(check.samplesOutOfBounds, 0);
    EXPECT_GT(check.energy, 0.0);
}

std::vector<float> parameterValues(juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

// Every instance starts where the first one did, whatever the ones before it did, and goes without a trace.
TEST_F(Vst3Validation, InstancesComeAndGoRepeatedly)
{
    std::vector<float> firstValues;
    for (int cycle = 0; cycle < 25; ++cycle)
    {
        SCOPED_TRACE(testing::Message() << "instance " << cycle);
        auto plugin = load();
        ASSERT_NE(plugin, nullptr);
        if (cycle == 0)
        {
            firstValues = parameterValues(*plugin);
            for (int index = 0; index < 8; ++index)
                EXPECT_FLOAT_EQ(firstValues[(size_t)index], plugin->getParameters()[index]->getDefaultValue())
                    << "the sound parameters start at their defaults";
        }
        EXPECT_EQ(parameterValues(*plugin), firstValues);
        setOwnParameters(*plugin, legalValues(random));
        plugin->prepareToPlay(sampleRate, blockSize);
        OutputCheck check;
        processNoise(*plugin, 3, random, check);
        EXPECT_EQ(check.samplesOutOfBounds, 0);
        EXPECT_GT(savedState(*plugin).getSize(), 9u);
        plugin->releaseResources();
        plugin.reset();
        deliverPendingMessages();
    }
}

// What a host that scans plug-ins does: open the module, ask its factory, close it, over and over, and
// then use it. The library itself stays mapped (glibc never unloads one with unique symbols, which the C++
// runtime gives it), so what repeats is the module's own start-up and shut-down.
TEST(Vst3Module, LoadsAndUnloadsRepeatedlyInOneProcess)
{
    const auto library =
        juce::File(MOONSIFT_VST3_PATH).getChildFile("Contents/x86_64-linux/Moonsift.so").getFullPathName();
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        auto* handle = dlopen(library.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        const auto moduleEntry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
        const auto moduleExit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
        const auto getPluginFactory =
            reinterpret_cast<PluginFactoryStart* (*)()>(dlsym(handle, "GetPluginFactory"));
        ASSERT_NE(moduleEntry, nullptr);
        ASSERT_NE(moduleExit, nullptr);
        ASSERT_NE(getPluginFactory, nullptr);

        ASSERT_TRUE(moduleEntry(handle));
        auto* factory = getPluginFactory();
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory->countClasses(), 2) << "the processor and its controller";
        factory->release();
        EXPECT_TRUE(moduleExit());
        EXPECT_EQ(dlclose(handle), 0);
    }

    juce::VST3PluginFormat format;
    auto hosted = loadPlugin(format, MOONSIFT_VST3_PATH, sampleRate, blockSize);
    ASSERT_NE(hosted.instance, nullptr) << hosted.error;
    hosted.instance->prepareToPlay(sampleRate, blockSize);
    juce::Random random(9);
    OutputCheck check;
    processNoise(*hosted.instance, 20, random, check);
    EXPECT_EQ(check.samplesOutOfBounds, 0);
    EXPECT_GT(check.energy, 0.0);
}

// The values a parameter's text is tried at: a grid finer than any parameter's steps, and random ones.
std::vector<float> valuesToTry(juce::Random& random)
{
    std::vector<float> values;
    constexpr int numPoints = 401;
    for (int point = 0; point < numPoints; ++point)
        values.push_back((float)point / (float)(numPoints - 1));
    for (int extra = 0; extra < 20; ++extra)
        values.push_back(random.nextFloat());
    return values;
}

TEST_F(Vst3Validation, EveryParameterReadsBackTheTextItShows)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    for (auto* parameter : plugin->getParameters())
    {
        const auto name = parameter->getName(100);
        // The text names the nearest legal value: within half a step (the host's own bypass is a switch).
        auto halfStep = 0.5f;
        if (const auto index = parameter->getParameterIndex(); index < numOwnParameters)
        {
            const auto& spec = parameterTable[(size_t)index];
            halfStep = 0.5f * (spec.isInteger ? 1.0f : 0.01f) / (spec.maximum - spec.minimum);
        }
        for (const auto value : valuesToTry(random))
        {
            const auto text = parameter->getText(value, 1024);
            ASSERT_TRUE(text.isNotEmpty()) << name << " at " << value;
            const auto readBack = parameter->getValueForText(text);
            EXPECT_GE(readBack, 0.0f) << name << " \"" << text << "\"";
            EXPECT_LE(readBack, 1.0f) << name << " \"" << text << "\"";
            EXPECT_NEAR(readBack, value, halfStep + 1.0e-5f) << name << " \"" << text << "\"";
            EXPECT_EQ(parameter->getText(readBack, 1024), text) << name << " at " << value;
            EXPECT_FLOAT_EQ(parameter->getValueForText(parameter->getText(readBack, 1024)), readBack) << name;
        }
    }
}
} // namespace
