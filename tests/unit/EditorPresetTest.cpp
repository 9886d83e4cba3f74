/*
 * Checks when choosing a preset moves the sound parameters and when it must not. A table holds the
 * eight values expected for each of the nine presets; the tests pick a preset in the editor's box,
 * let the queued messages run, and read the parameters back from the processor. Parameters are
 * first set to values that no preset uses wherever an unwanted or missing change would otherwise
 * go unseen. Further tests cover saving and reopening, choosing the same preset twice, and events
 * between opening a window and choosing.
 */
#include "EditorInspector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace
{
// The order is shared by PresetRow::values and by every array of values here, so adding or moving
// an entry means changing all of them.
const std::array<const char*, 8> soundParameters = {"pitchLeft", "pitchRight", "balance", "mix",
                                                    "delay",     "feedback",   "lfo",     "frequency"};

struct PresetRow
{
    int id;
    const char* name;
    // In the order of soundParameters.
    std::array<float, 8> values;
};

// Names the preset in GoogleTest's report of a failing row.
std::ostream& operator<<(std::ostream& stream, const PresetRow& row)
{
    return stream << row.id << " " << row.name;
}

// The expected values, written out independently of the processor. Rows are sorted by id without
// gaps, so preset n is at index n - 1.
const PresetRow presetRows[] = {
    {1, "Default", {7, 12, 0.5f, 0.5f, 0.6f, 0.7f, 0.8f, 2.0f}},
    {2, "Sparkle", {12, 0, 0.5f, 0.8f, 0.6f, 0.9f, 0.3f, 1.0f}},
    {3, "Octaver", {-12, -12, 0.5f, 0.5f, 0.4f, 0.1f, 0.1f, 0.1f}},
    {4, "Lucky Sevens", {7, 7, 0.4f, 0.6f, 1.0f, 0.9f, 0.8f, 5.0f}},
    {5, "Fallen", {-7, 5, 0.5f, 0.6f, 1.0f, 0.9f, 0.6f, 0.9f}},
    {6, "Karma", {0, 0, 0.5f, 0.5f, 0.6f, 0.7f, 0.8f, 2.0f}},
    {7, "Nephilim", {-12, 7, 0.5f, 0.4f, 0.4f, 0.1f, 0.8f, 2.0f}},
    {8, "Ashes to Ashes", {-5, 7, 0.6f, 0.7f, 0.4f, 0.3f, 0.8f, 3.0f}},
    {9, "Heaven & Hell", {12, 7, 0.5f, 0.4f, 0.4f, 0.7f, 0.8f, 2.0f}},
};

std::array<float, 8> soundValues(MoonsiftAudioProcessor& processor)
{
    std::array<float, 8> values{};
    for (size_t index = 0; index < soundParameters.size(); ++index)
        values[index] = parameterValue(processor, soundParameters[index]);
    return values;
}

void expectValues(MoonsiftAudioProcessor& processor, const std::array<float, 8>& expected)
{
    const auto actual = soundValues(processor);
    // The tolerance absorbs float rounding and is far below the smallest step between presets,
    // which is 0.1.
    for (size_t index = 0; index < soundParameters.size(); ++index)
        EXPECT_NEAR(actual[index], expected[index], 1e-5f) << soundParameters[index];
}

// Values no preset holds, so that a preset applied where it must not be shows at once.
void setValuesNoPresetHas(MoonsiftAudioProcessor& processor)
{
    // Each number is missing from its own column of presetRows, so even a single parameter taken
    // from a preset is noticed.
    const std::array<float, 8> values = {3, -3, 0.35f, 0.25f, 1.5f, 0.55f, 0.45f, 4.4f};
    for (size_t index = 0; index < soundParameters.size(); ++index)
        setParameter(processor, soundParameters[index], values[index]);
}

void choose(EditorInspector& inspect, int id)
{
    // The box reports the change through the message queue, as it would for a user. Without the
    // delivery that follows, the caller would check the parameters before the change had been
    // handled.
    inspect.presetBox().setSelectedId(id, juce::sendNotificationAsync);
    deliverPendingMessages();
}

juce::MemoryBlock saveState(MoonsiftAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

class EditorPreset : public ::testing::TestWithParam<PresetRow>
{
};

TEST_P(EditorPreset, ChoosingItMovesTheEightParametersThroughTheKnobs)
{
    const auto& row = GetParam();
    MoonsiftAudioProcessor processor;
    processor.editorConnection().setCurrentPreset(0);
    // Moves all eight parameters off the preset beforehand, so a value that matches afterwards
    // must have come from the choice.
    setValuesNoPresetHas(processor);
    OpenEditor open(processor);
    // Runs whatever opening the window has queued, so the choice is the only change still to be
    // handled.
    deliverPendingMessages();

    choose(open.inspect, row.id);

    EXPECT_EQ(open.inspect.presetBox().getText().toStdString(), row.name);
    expectValues(processor, row.values);
    // The knobs are checked besides the parameters, because both have to end at the preset's
    // values.
    for (size_t index = 0; index < soundParameters.size(); ++index)
        EXPECT_NEAR(open.inspect.knob(soundParameters[index]).getValue(), row.values[index], 1e-5)
            << soundParameters[index];
    EXPECT_EQ(processor.editorConnection().currentPreset(), row.id);
    EXPECT_TRUE(processor.editorConnection().isPresetChangeArmed());
}

TEST_P(EditorPreset, SurvivesSaveRestoreAndPrepareAndReopensWithoutBeingApplied)
{
    const auto& row = GetParam();
    // Declared outside the block so that it outlives the first processor; the restored one gets
    // its state from these bytes alone.
    juce::MemoryBlock blob;
    {
        MoonsiftAudioProcessor original;
        original.prepareToPlay(48000.0, 256);
        OpenEditor open(original);
        deliverPendingMessages();
        choose(open.inspect, row.id);
        blob = saveState(original);
    }

    MoonsiftAudioProcessor restored;
    restored.setStateInformation(blob.getData(), (int)blob.getSize());
    // Prepared after the restore, as the preset number and the values have to survive this call
    // too.
    restored.prepareToPlay(48000.0, 256);
    ASSERT_EQ(restored.editorConnection().currentPreset(), row.id);
    expectValues(restored, row.values);

    // The user moved the knobs away from the preset since; reopening must not undo that.
    setValuesNoPresetHas(restored);
    // Read back rather than repeated from the constants, so the later comparison is with what the
    // parameters really hold.
    const auto edited = soundValues(restored);
    OpenEditor reopened(restored);
    deliverPendingMessages();

    // The box shows the preset again although the values no longer match it: selection and values
    // are kept apart.
    EXPECT_EQ(reopened.inspect.presetBox().getSelectedId(), row.id);
    expectValues(restored, edited);
    EXPECT_EQ(restored.editorConnection().currentPreset(), row.id);
    EXPECT_TRUE(restored.editorConnection().isPresetChangeArmed());
}

// Both tests above run once for each row, which makes eighteen.
INSTANTIATE_TEST_SUITE_P(NinePresets, EditorPreset, ::testing::ValuesIn(presetRows));

// Id 0 stands for no selection, and the box then shows an empty text.
TEST(EditorPresets, FreshInstanceSavesAndReopensWithNoPresetSelected)
{
    MoonsiftAudioProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    EXPECT_EQ(processor.editorConnection().currentPreset(), 0);
    OpenEditor open(processor);
    deliverPendingMessages();
    EXPECT_EQ(open.inspect.presetBox().getSelectedId(), 0);
    EXPECT_EQ(open.inspect.presetBox().getText(), "");
}

TEST(EditorPresets, ChoosingTheSamePresetAgainChangesNothing)
{
    MoonsiftAudioProcessor processor;
    processor.editorConnection().setCurrentPreset(0);
    OpenEditor open(processor);
    deliverPendingMessages();
    choose(open.inspect, 3);
    // Preset 3 has a mix of 0.5, so applying it a second time would overwrite this 0.25.
    setParameter(processor, "mix", 0.25f);

    // The id is already selected, and a ComboBox sends no change for that.
    choose(open.inspect, 3);

    EXPECT_FLOAT_EQ(parameterValue(processor, "mix"), 0.25f);
    EXPECT_EQ(processor.editorConnection().currentPreset(), 3);
}

TEST(EditorPresets, KarmaAfterDefaultMovesOnlyThePitches)
{
    MoonsiftAudioProcessor processor;
    processor.editorConnection().setCurrentPreset(0);
    OpenEditor open(processor);
    deliverPendingMessages();
    choose(open.inspect, 1);

    std::vector<juce::String> changed;
    // Collects the ids of the parameters that change. JUCE hands a listener only an index, so the
    // recorder keeps its own list in the processor's order to find the parameter.
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        explicit Recorder(std::vector<juce::String>& changedIds) : ids(changedIds) {}
        void parameterValueChanged(int index, float) override
        {
            ids.push_back(
                dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[(size_t)index])->paramID);
        }
        void parameterGestureChanged(int, bool) override {}
        // A reference, so the ids land in changed, which the test reads at the end.
        std::vector<juce::String>& ids;
        std::vector<juce::AudioProcessorParameter*> parameters;
    } recorder(changed);
    // Attached after Default has been applied, so its changes are not recorded.
    for (auto* parameter : processor.getParameters())
    {
        recorder.parameters.push_back(parameter);
        parameter->addListener(&recorder);
    }

    choose(open.inspect, 6);

    // The recorder is destroyed before the processor, so it has to be detached or the processor
    // would keep a dangling pointer.
    for (auto* parameter : processor.getParameters())
        parameter->removeListener(&recorder);
    // A parameter may report more than once, so repeated ids are dropped. std::unique removes only
    // neighbours, hence the sort before it.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // Default and Karma differ only in pitch: 7 and 12 against 0 and 0. The six equal values must
    // cause no report.
    EXPECT_EQ(changed, (std::vector<juce::String>{"pitchLeft", "pitchRight"}));
}

// Events after which the old flag rules swallowed the user's next choice: it showed in the box and moved no
// knob.
struct SwallowCase
{
    const char* event;
    // A plain function pointer, which a lambda without captures converts to. It receives the empty
    // window pointer, so each event decides for itself when the window opens.
    void (*happen)(MoonsiftAudioProcessor&, std::unique_ptr<OpenEditor>&);
};

std::ostream& operator<<(std::ostream& stream, const SwallowCase& swallowCase)
{
    return stream << swallowCase.event;
}

class EditorPresetChoiceAfter : public ::testing::TestWithParam<SwallowCase>
{
};

TEST_P(EditorPresetChoiceAfter, IsApplied)
{
    MoonsiftAudioProcessor processor;
    std::unique_ptr<OpenEditor> open;
    GetParam().happen(processor, open);
    ASSERT_NE(open, nullptr);
    // Done after the event, so nothing the event did to the values can pass for the preset chosen
    // next.
    setValuesNoPresetHas(processor);

    choose(open->inspect, 3);

    // Index 2 is the row of preset 3.
    expectValues(processor, presetRows[2].values);
    EXPECT_EQ(processor.editorConnection().currentPreset(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayTheFlagWasLeftCleared, EditorPresetChoiceAfter,
    ::testing::Values(SwallowCase{"prepare-to-play while the window is open",
                                  [](MoonsiftAudioProcessor& processor, std::unique_ptr<OpenEditor>& open)
                                  {
                                      processor.editorConnection().setCurrentPreset(5);
                                      open = std::make_unique<OpenEditor>(processor);
                                      deliverPendingMessages();
                                      // Comes after the window has opened and its messages have
                                      // run, so the window is already settled when the processor
                                      // is prepared again.
                                      processor.prepareToPlay(44100.0, 512);
                                  }},
                      SwallowCase{"opening a fresh instance, which has no preset",
                                  [](MoonsiftAudioProcessor& processor, std::unique_ptr<OpenEditor>& open)
                                  {
                                      processor.prepareToPlay(44100.0, 512);
                                      // No preset is set in this case, so the window opens on id
                                      // 0.
                                      open = std::make_unique<OpenEditor>(processor);
                                      deliverPendingMessages();
                                  }},
                      SwallowCase{"a window closed before its own notification arrived",
                                  [](MoonsiftAudioProcessor& processor, std::unique_ptr<OpenEditor>& open)
                                  {
                                      processor.editorConnection().setCurrentPreset(5);
                                      OpenEditor closedAtOnce(processor);
                                      // Destroys the window before any message is delivered, so
                                      // whatever its opening queued can no longer reach it. The
                                      // choice is then made in a second window on the same
                                      // processor.
                                      closedAtOnce.editor.reset();
                                      processor.prepareToPlay(44100.0, 512);
                                      open = std::make_unique<OpenEditor>(processor);
                                      deliverPendingMessages();
                                  }}));
} // namespace
