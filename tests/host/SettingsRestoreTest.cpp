// A session saved with Moonsift bypassed, its knobs shown and a preset chosen comes back so in both
// formats, whether the host prepares the instance before restoring it or after, restores while it
// processes, or restores with the window open.

#include "HostedPlugin.h"
#include "SavedPluginState.h"
#include "stress/MessageDispatch.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct SavedValue
{
    const char* id;
    double value;
};

// The settings of the saved session, and knob values that no preset holds, so that the remembered preset
// applied over them would show.
constexpr std::array<SavedValue, 11> savedSession{{{"bypass", 1.0},
                                                   {"showKnobs", 1.0},
                                                   {"presets", 8.0},
                                                   {"pitchLeft", 3.0},
                                                   {"pitchRight", -3.0},
                                                   {"balance", 0.35},
                                                   {"mix", 0.25},
                                                   {"delay", 1.5},
                                                   {"feedback", 0.55},
                                                   {"lfo", 0.45},
                                                   {"frequency", 4.4}}};

enum class Step
{
    prepare,
    openWindow,
    restore,
    // The host's message thread restores while its audio thread processes.
    restoreWhileProcessing,
};

struct Case
{
    const char* format;
    const char* order;
    std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& stream, const Case& c)
{
    return stream << c.format << " " << c.order;
}

bool isVst3(const Case& c)
{
    return juce::String(c.format) == "VST3";
}

struct BlockResult
{
    bool identicalToInput = true;
    bool finite = true;
};

BlockResult processNoiseBlock(juce::AudioPluginInstance& plugin, juce::Random& random)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample(channel, i, random.nextFloat() - 0.5f);
    const auto input = buffer;
    juce::MidiBuffer midi;
    plugin.processBlock(buffer, midi);
    BlockResult result;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
        {
            result.identicalToInput &= buffer.getSample(channel, i) == input.getSample(channel, i);
            result.finite &= std::isfinite(buffer.getSample(channel, i));
        }
    return result;
}

class SettingsRestoreThroughTheHost : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (isVst3(GetParam()))
            format = std::make_unique<juce::VST3PluginFormat>();
        else
            format = std::make_unique<juce::LV2PluginFormat>();
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        auto hosted = loadPlugin(*format, isVst3(GetParam()) ? MOONSIFT_VST3_PATH : MOONSIFT_LV2_PATH,
                                 sampleRate, blockSize);
        EXPECT_NE(hosted.instance, nullptr) << hosted.error;
        return std::move(hosted.instance);
    }

    juce::MemoryBlock hostState(juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation(state);
        return state;
    }

    // The host's state of an instance of the session, as the host saved it.
    juce::MemoryBlock sessionState()
    {
        auto source = load();
        if (source == nullptr)
            return {};
        return SavedPluginState::edited(hostState(*source), isVst3(GetParam()),
                                        [](juce::XmlElement& document)
                                        {
                                            for (const auto& [id, value] : savedSession)
                                                SavedPluginState::setValue(document, id, value);
                                        });
    }

    void restoreWhileProcessing(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        std::atomic<bool> keepProcessing{true};
        std::atomic<int> blocks{0};
        std::thread audioThread(
            [&]
            {
                juce::Random audioRandom(11);
                while (keepProcessing)
                {
                    processNoiseBlock(plugin, audioRandom);
                    ++blocks;
                }
            });
        while (blocks < 2)
            std::this_thread::yield();
        plugin.setStateInformation(state.getData(), (int)state.getSize());
        const auto blocksAtRestore = blocks.load();
        while (blocks < blocksAtRestore + 2)
            std::this_thread::yield();
        keepProcessing = false;
        audioThread.join();
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::Random random{5};
};

TEST_P(SettingsRestoreThroughTheHost, BypassKnobViewAndPresetComeBackAndTheInputPassesUntouched)
{
    const auto state = sessionState();
    ASSERT_FALSE(state.isEmpty()) << "the host's state holds no state of the plug-in";
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> window;
    for (const auto step : GetParam().steps)
    {
        switch (step)
        {
            case Step::prepare:
                plugin->prepareToPlay(sampleRate, blockSize);
                processNoiseBlock(*plugin, random);
                break;
            case Step::openWindow:
                window.reset(plugin->createEditorIfNeeded());
                ASSERT_NE(window, nullptr);
                deliverPendingMessages();
                break;
            case Step::restore:
                plugin->setStateInformation(state.getData(), (int)state.getSize());
                break;
            case Step::restoreWhileProcessing:
                restoreWhileProcessing(*plugin, state);
                break;
        }
    }
    // The window, when open, follows now; the remembered preset is selected in it, not applied.
    deliverPendingMessages();

    for (int block = 0; block < 8; ++block)
    {
        const auto result = processNoiseBlock(*plugin, random);
        EXPECT_TRUE(result.identicalToInput) << "block " << block;
        EXPECT_TRUE(result.finite) << "block " << block;
    }

    // The next save holds what the plug-in now runs with: the settings mirrors and the knob values.
    const auto saved = SavedPluginState::read(hostState(*plugin), isVst3(GetParam()));
    ASSERT_NE(saved, nullptr);
    for (const auto& [id, value] : savedSession)
        EXPECT_NEAR(SavedPluginState::valueOf(*saved, id), value, 1.0e-6) << id;

    window.reset();
    deliverPendingMessages();
    plugin->releaseResources();
}

std::vector<Case> everyCase()
{
    std::vector<Case> cases;
    for (const auto* format : {"VST3", "LV2"})
    {
        cases.push_back({format, "restoreThenPrepare", {Step::restore, Step::prepare}});
        cases.push_back({format, "prepareThenRestore", {Step::prepare, Step::restore}});
        cases.push_back(
            {format, "prepareThenRestoreWhileProcessing", {Step::prepare, Step::restoreWhileProcessing}});
    }
    // JUCE's LV2 host opens a plug-in window only in a GUI application on a display, which this program is
    // not; the plug-in's editor following a restore from another thread is the unit tests' part.
    cases.push_back({"VST3", "prepareOpenRestore", {Step::prepare, Step::openWindow, Step::restore}});
    cases.push_back({"VST3", "openRestorePrepare", {Step::openWindow, Step::restore, Step::prepare}});
    cases.push_back({"VST3",
                     "prepareOpenRestoreWhileProcessing",
                     {Step::prepare, Step::openWindow, Step::restoreWhileProcessing}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, SettingsRestoreThroughTheHost, ::testing::ValuesIn(everyCase()),
                         [](const auto& info)
                         { return std::string(info.param.format) + "_" + info.param.order; });
} // namespace
