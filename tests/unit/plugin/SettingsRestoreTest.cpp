// Bypass, the knob view and the remembered preset come back from a saved state whatever order the host
// prepares and restores in, on whichever thread it restores, and an open window follows them.

#include "plugin/PluginProcessor.h"
#include "unit/editor/EditorInspector.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Settings
{
    const char* name;
    bool bypassed;
    bool knobsShown;
    int preset;
};

std::ostream& operator<<(std::ostream& stream, const Settings& settings)
{
    return stream << settings.name;
}

const Settings allOn{"bypassedKnobsShownNephilim", true, true, 7};
const Settings allOff{"activeKnobsHiddenNoPreset", false, false, 0};

const Settings& opposite(const Settings& settings)
{
    return settings.bypassed ? allOff : allOn;
}

struct SoundValue
{
    const char* id;
    float value;
};

// Values no preset holds, so that a preset applied over the restored state shows at once.
constexpr std::array<SoundValue, 8> restoredSound{{{"pitchLeft", 3.0f},
                                                   {"pitchRight", -3.0f},
                                                   {"balance", 0.35f},
                                                   {"mix", 0.25f},
                                                   {"delay", 1.5f},
                                                   {"feedback", 0.55f},
                                                   {"lfo", 0.45f},
                                                   {"frequency", 4.4f}}};

// The state a session saved with these settings holds: they went from the window into the mirrors, and
// the save took them into their parameters.
juce::MemoryBlock stateWith(const Settings& settings)
{
    MoonsiftAudioProcessor source;
    for (const auto& [id, value] : restoredSound)
        setParameter(source, id, value);
    auto& connection = source.editorConnection();
    connection.setBypassed(settings.bypassed);
    connection.setKnobsShown(settings.knobsShown);
    connection.setCurrentPreset(settings.preset);
    juce::MemoryBlock state;
    source.getStateInformation(state);
    return state;
}

// An instance the host has been running with the other settings, in its parameters and in its mirrors.
void startWith(MoonsiftAudioProcessor& processor, const Settings& settings)
{
    setParameter(processor, "bypass", settings.bypassed ? 1.0f : 0.0f);
    setParameter(processor, "showKnobs", settings.knobsShown ? 1.0f : 0.0f);
    setParameter(processor, "presets", (float)settings.preset + 1.0f);
    auto& connection = processor.editorConnection();
    connection.setBypassed(settings.bypassed);
    connection.setKnobsShown(settings.knobsShown);
    connection.setCurrentPreset(settings.preset);
}

bool processedBlockEqualsItsInput(MoonsiftAudioProcessor& processor, int seed)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::Random random(seed);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample(channel, i, random.nextFloat() * 2.0f - 1.0f);
    const auto input = buffer;
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            if (buffer.getSample(channel, i) != input.getSample(channel, i))
                return false;
    return true;
}

enum class Step
{
    prepare,
    openWindow,
    restore,
    // On a thread of the host's own while its audio thread processes.
    restoreFromAnotherThreadWhileProcessing,
};

struct Order
{
    const char* name;
    std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& stream, const Order& order)
{
    return stream << order.name;
}

const Order ordersWithTheWindowOpen[] = {
    {"prepareOpenRestore", {Step::prepare, Step::openWindow, Step::restore}},
    {"prepareOpenRestoreFromAnotherThread",
     {Step::prepare, Step::openWindow, Step::restoreFromAnotherThreadWhileProcessing}},
    {"openRestorePrepare", {Step::openWindow, Step::restore, Step::prepare}},
};

std::vector<Order> everyOrder()
{
    std::vector<Order> all{
        {"restoreThenPrepare", {Step::restore, Step::prepare}},
        {"prepareThenRestore", {Step::prepare, Step::restore}},
        {"prepareThenRestoreFromAnotherThread",
         {Step::prepare, Step::restoreFromAnotherThreadWhileProcessing}},
    };
    all.insert(all.end(), std::begin(ordersWithTheWindowOpen), std::end(ordersWithTheWindowOpen));
    return all;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Order, Settings>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

void restoreWhileProcessing(MoonsiftAudioProcessor& processor, const juce::MemoryBlock& state)
{
    std::atomic<bool> keepProcessing{true};
    std::atomic<int> blocks{0};
    std::thread audioThread(
        [&]
        {
            while (keepProcessing)
                processedBlockEqualsItsInput(processor, ++blocks);
        });
    while (blocks < 2)
        std::this_thread::yield();
    std::thread hostThread([&] { processor.setStateInformation(state.getData(), (int)state.getSize()); });
    hostThread.join();
    const auto blocksAtRestore = blocks.load();
    while (blocks < blocksAtRestore + 2)
        std::this_thread::yield();
    keepProcessing = false;
    audioThread.join();
}

class SettingsRestore : public ::testing::TestWithParam<std::tuple<Order, Settings>>
{
protected:
    void SetUp() override
    {
        const auto& [order, saved] = GetParam();
        startWith(processor, opposite(saved));
        state = stateWith(saved);
        for (const auto step : order.steps)
        {
            switch (step)
            {
                case Step::prepare:
                    processor.prepareToPlay(sampleRate, blockSize);
                    break;
                case Step::openWindow:
                    open = std::make_unique<OpenEditor>(processor);
                    deliverPendingMessages();
                    break;
                case Step::restore:
                    processor.setStateInformation(state.getData(), (int)state.getSize());
                    break;
                case Step::restoreFromAnotherThreadWhileProcessing:
                    restoreWhileProcessing(processor, state);
                    break;
            }
        }
        deliverPendingMessages();
    }

    const Settings& saved() const { return std::get<1>(GetParam()); }

    MoonsiftAudioProcessor processor;
    juce::MemoryBlock state;
    std::unique_ptr<OpenEditor> open;
};

TEST_P(SettingsRestore, ReachTheProcessorAndItsNextSave)
{
    const auto& connection = processor.editorConnection();
    EXPECT_EQ(connection.isBypassed(), saved().bypassed);
    EXPECT_EQ(connection.areKnobsShown(), saved().knobsShown);
    EXPECT_EQ(connection.currentPreset(), saved().preset);

    juce::MemoryBlock savedAgain;
    processor.getStateInformation(savedAgain);
    EXPECT_EQ(savedAgain, state);
}

TEST_P(SettingsRestore, BypassDecidesWhetherTheOutputIsTheInput)
{
    for (int block = 0; block < 4; ++block)
        EXPECT_EQ(processedBlockEqualsItsInput(processor, 1000 + block), saved().bypassed)
            << "block " << block;
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, SettingsRestore,
                         ::testing::Combine(::testing::ValuesIn(everyOrder()),
                                            ::testing::Values(allOn, allOff)),
                         caseName);

class SettingsRestoreWithTheWindowOpen : public SettingsRestore
{
};

TEST_P(SettingsRestoreWithTheWindowOpen, WindowFollowsWithoutApplyingThePreset)
{
    ASSERT_NE(open, nullptr);
    auto& inspect = open->inspect;

    const auto& bypassPicture =
        saved().bypassed
            ? juce::ImageCache::getFromMemory(BinaryData::bypassred_png, BinaryData::bypassred_pngSize)
            : juce::ImageCache::getFromMemory(BinaryData::bypasswhite_png, BinaryData::bypasswhite_pngSize);
    EXPECT_TRUE(inspect.button("bypassButton").getNormalImage() == bypassPicture);
    juce::Image window(juce::Image::ARGB, 720, 405, true);
    juce::Graphics g(window);
    open->editor->paint(g);
    EXPECT_EQ(inspect.timerRunning(), !saved().bypassed);

    EXPECT_EQ(inspect.knobsVisible(), saved().knobsShown);
    for (auto* knob : inspect.knobs())
        EXPECT_EQ(knob->isVisible(), saved().knobsShown);
    EXPECT_FALSE(inspect.helpPanel().isVisible());

    EXPECT_EQ(inspect.presetBox().getSelectedId(), saved().preset);
    for (const auto& [id, value] : restoredSound)
        EXPECT_NEAR(parameterValue(processor, id), value, 1e-5f) << id;

    // The box's own selection did not leave the flag cleared: the user's next choice is applied.
    inspect.presetBox().setSelectedId(3, juce::sendNotificationAsync);
    deliverPendingMessages();
    EXPECT_FLOAT_EQ(parameterValue(processor, "pitchLeft"), -12.0f);
    EXPECT_FLOAT_EQ(parameterValue(processor, "delay"), 0.4f);
    EXPECT_EQ(processor.editorConnection().currentPreset(), 3);
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, SettingsRestoreWithTheWindowOpen,
                         ::testing::Combine(::testing::ValuesIn(ordersWithTheWindowOpen),
                                            ::testing::Values(allOn, allOff)),
                         caseName);

// Help hides the knobs without changing the saved knob view: a restore that leaves the view as it was
// leaves help open, and one that shows the knobs closes it.
TEST(SettingsRestoreIntoAnOpenWindow, HelpStaysOpenUnlessTheKnobsAreToShow)
{
    for (const auto* settings : {&allOff, &allOn})
    {
        SCOPED_TRACE(settings->name);
        MoonsiftAudioProcessor processor;
        processor.prepareToPlay(sampleRate, blockSize);
        OpenEditor open(processor);
        deliverPendingMessages();
        open.inspect.click("helpButton");
        ASSERT_TRUE(open.inspect.helpPanel().isVisible());

        const auto state = stateWith(*settings);
        processor.setStateInformation(state.getData(), (int)state.getSize());
        deliverPendingMessages();

        EXPECT_EQ(open.inspect.helpPanel().isVisible(), !settings->knobsShown);
        EXPECT_EQ(open.inspect.knob("balance").isVisible(), settings->knobsShown);
    }
}

// The window goes while a notice of a restore is on its way: nothing reaches it.
TEST(SettingsRestoreIntoAnOpenWindow, WindowClosedBeforeTheNoticeArrives)
{
    MoonsiftAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    auto open = std::make_unique<OpenEditor>(processor);
    deliverPendingMessages();
    const auto state = stateWith(allOn);
    processor.setStateInformation(state.getData(), (int)state.getSize());
    open.reset();
    deliverPendingMessages();

    OpenEditor reopened(processor);
    deliverPendingMessages();
    EXPECT_EQ(reopened.inspect.presetBox().getSelectedId(), allOn.preset);
    EXPECT_TRUE(reopened.inspect.knobsVisible());
    for (const auto& [id, value] : restoredSound)
        EXPECT_NEAR(parameterValue(processor, id), value, 1e-5f) << id;
}
} // namespace
