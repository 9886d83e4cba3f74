#include "EditorInspector.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
juce::Image picture(const void* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

TEST(EditorConstruction, EveryChildSitsAtItsPlace)
{
    struct Placement
    {
        const char* child;
        juce::Rectangle<int> bounds;
    };
    const Placement placements[] = {
        {"presetBox", {290, 3, 140, 21}},
        {"websiteButton", {-12, -2, 110, 30}},
        {"previousPresetButton", {260, -1, 30, 30}},
        {"nextPresetButton", {430, -1, 30, 30}},
        {"bypassButton", {604, -1, 70, 30}},
        {"helpButton", {692, -1, 30, 30}},
        {"logoButton", {115, 364, 489, 21}},
        {"subtitleButton", {115, 384, 489, 21}},
        {"helpCogButton", {1, 333, 70, 70}},
        {"showKnobsButton", {650, 333, 70, 70}},
        {"helpPanel", {113, 69, 495, 267}},
        {"pitchLeftKnob", {45, 120, 64, 64}},
        {"pitchRightKnob", {140, 120, 64, 64}},
        {"balanceKnob", {45, 200, 64, 64}},
        {"mixKnob", {140, 200, 64, 64}},
        {"delayKnob", {522, 120, 64, 64}},
        {"feedbackKnob", {617, 120, 64, 64}},
        {"lfoKnob", {522, 200, 64, 64}},
        {"frequencyKnob", {617, 200, 64, 64}},
    };

    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    EXPECT_EQ(open.editor->getWidth(), 720);
    EXPECT_EQ(open.editor->getHeight(), 405);
    EXPECT_EQ(open.editor->getNumChildComponents(), 19);
    for (const auto& placement : placements)
        EXPECT_EQ(open.inspect.child(placement.child).getBounds(), placement.bounds) << placement.child;
}

TEST(EditorConstruction, ChildrenAreStackedPresetBoxBehindButtonsBehindKnobs)
{
    const std::vector<std::string> backToFront = {
        "presetBox",        "websiteButton", "previousPresetButton",
        "nextPresetButton", "helpButton",    "logoButton",
        "subtitleButton",   "helpCogButton", "showKnobsButton",
        "helpPanel",        "bypassButton",  "balanceKnob",
        "delayKnob",        "feedbackKnob",  "lfoKnob",
        "frequencyKnob",    "mixKnob",       "pitchLeftKnob",
        "pitchRightKnob",
    };

    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    ASSERT_EQ((size_t)open.editor->getNumChildComponents(), backToFront.size());
    for (int index = 0; index < open.editor->getNumChildComponents(); ++index)
        EXPECT_EQ(open.editor->getChildComponent(index), &open.inspect.child(backToFront[(size_t)index]))
            << "position " << index << " should hold " << backToFront[(size_t)index];
}

class EditorOpenedWithKnobsShown : public ::testing::TestWithParam<bool>
{
};

TEST_P(EditorOpenedWithKnobsShown, ShowsTheKnobsAsSavedAndNeverTheHelpPanel)
{
    const bool knobsShown = GetParam();
    MoonsiftAudioProcessor processor;
    processor.editorConnection().setKnobsShown(knobsShown);
    OpenEditor open(processor);

    for (auto* knob : open.inspect.knobs())
        EXPECT_EQ(knob->isVisible(), knobsShown);
    EXPECT_EQ(open.inspect.knobsVisible(), knobsShown);
    EXPECT_FALSE(open.inspect.helpPanel().isVisible());
    for (const auto* name :
         {"presetBox", "websiteButton", "previousPresetButton", "nextPresetButton", "bypassButton",
          "helpButton", "logoButton", "subtitleButton", "helpCogButton", "showKnobsButton"})
        EXPECT_TRUE(open.inspect.child(name).isVisible()) << name;
}

INSTANTIATE_TEST_SUITE_P(KnobsShownOrNot, EditorOpenedWithKnobsShown, ::testing::Bool());

TEST(EditorConstruction, BypassButtonShowsTheSavedBypassState)
{
    const auto red = picture(BinaryData::bypassred_png, BinaryData::bypassred_pngSize);
    const auto white = picture(BinaryData::bypasswhite_png, BinaryData::bypasswhite_pngSize);
    for (const bool bypassed : {false, true})
    {
        MoonsiftAudioProcessor processor;
        processor.editorConnection().setBypassed(bypassed);
        OpenEditor open(processor);
        EXPECT_TRUE(open.inspect.button("bypassButton").getNormalImage() == (bypassed ? red : white))
            << "bypassed " << bypassed;
    }
}

TEST(EditorConstruction, EveryButtonShowsItsPictureAtItsOwnSize)
{
    struct ButtonPicture
    {
        const char* button;
        const char* data;
        int size;
    };
    const ButtonPicture buttons[] = {
        {"websiteButton", BinaryData::Crowfen2_png, BinaryData::Crowfen2_pngSize},
        {"previousPresetButton", BinaryData::arrowleft30_png, BinaryData::arrowleft30_pngSize},
        {"nextPresetButton", BinaryData::arrowright30_png, BinaryData::arrowright30_pngSize},
        {"helpButton", BinaryData::help20_png, BinaryData::help20_pngSize},
        {"logoButton", BinaryData::MoonLogo_png, BinaryData::MoonLogo_pngSize},
        {"subtitleButton", BinaryData::PitchiftingText_png, BinaryData::PitchiftingText_pngSize},
        {"helpCogButton", BinaryData::MoonCog_png, BinaryData::MoonCog_pngSize},
        {"showKnobsButton", BinaryData::MoonHelp_png, BinaryData::MoonHelp_pngSize},
        {"helpPanel", BinaryData::MoonsiftHelp_png, BinaryData::MoonsiftHelp_pngSize},
    };

    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    for (const auto& expected : buttons)
    {
        auto& button = open.inspect.button(expected.button);
        const auto image = picture(expected.data, expected.size);
        ASSERT_TRUE(image.isValid()) << expected.button;
        EXPECT_TRUE(button.getNormalImage() == image) << expected.button;
        // Without their own over and down pictures, hovering and pressing show the same one.
        EXPECT_TRUE(button.getOverImage() == image) << expected.button;
        EXPECT_TRUE(button.getDownImage() == image) << expected.button;
        EXPECT_TRUE(button.getName().isEmpty()) << expected.button;

        // Drawn centred at its own size: the 20 x 20 arrows start 5 pixels in from their 30 x 30 bounds.
        juce::Image drawn(juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        {
            juce::Graphics g(drawn);
            button.paintEntireComponent(g, true);
        }
        const auto offsetX = (button.getWidth() - image.getWidth()) / 2;
        const auto offsetY = (button.getHeight() - image.getHeight()) / 2;
        for (const auto& point : {juce::Point<int>{image.getWidth() / 2, image.getHeight() / 2},
                                  juce::Point<int>{image.getWidth() / 4, image.getHeight() / 2}})
        {
            const auto x = point.x + offsetX;
            const auto y = point.y + offsetY;
            if (x >= 0 && y >= 0 && x < drawn.getWidth() && y < drawn.getHeight())
            {
                EXPECT_EQ(drawn.getPixelAt(x, y).getARGB(), image.getPixelAt(point.x, point.y).getARGB())
                    << expected.button << " at " << point.toString();
            }
        }
    }
}

TEST(EditorConstruction, KnobRangesAreTheKnobsOwnNotTheParameters)
{
    struct Range
    {
        const char* parameterId;
        double minimum;
        double maximum;
        double interval;
    };
    const Range ranges[] = {
        {"balance", 0.1, 0.9, 0.1},      {"delay", 0.1, 2.0, 0.05},        {"feedback", 0.1, 0.9, 0.01},
        {"lfo", 0.1, 1.0, 0.01},         {"frequency", 0.1, 5.0, 0.01},    {"mix", 0.1, 1.0, 0.01},
        {"pitchLeft", -12.0, 12.0, 1.0}, {"pitchRight", -12.0, 12.0, 1.0},
    };

    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    for (const auto& range : ranges)
    {
        auto& knob = open.inspect.knob(range.parameterId);
        EXPECT_DOUBLE_EQ(knob.getMinimum(), range.minimum) << range.parameterId;
        EXPECT_DOUBLE_EQ(knob.getMaximum(), range.maximum) << range.parameterId;
        EXPECT_DOUBLE_EQ(knob.getInterval(), range.interval) << range.parameterId;
        EXPECT_DOUBLE_EQ(knob.getSkewFactor(), 1.0) << range.parameterId;
        EXPECT_EQ(knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << range.parameterId;
        EXPECT_EQ(knob.getTextBoxPosition(), juce::Slider::NoTextBox) << range.parameterId;
        // The knob starts at the parameter's value (the defaults all lie inside the knob ranges).
        EXPECT_NEAR(knob.getValue(), parameterValue(processor, range.parameterId), 1e-6) << range.parameterId;
    }
}

TEST(EditorConstruction, ParameterOutsideItsKnobsRangeKeepsItsValue)
{
    MoonsiftAudioProcessor processor;
    setParameter(processor, "feedback", 0.0f);
    OpenEditor open(processor);
    deliverPendingMessages();

    EXPECT_DOUBLE_EQ(open.inspect.knob("feedback").getValue(), 0.1);
    EXPECT_FLOAT_EQ(parameterValue(processor, "feedback"), 0.0f);
}

TEST(EditorConstruction, KnobTurnedPastItsParameterRangeGivesTheParameterItsLimit)
{
    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    deliverPendingMessages();

    // balance runs 0.3 to 0.7, its knob 0.1 to 0.9.
    open.inspect.knob("balance").setValue(0.1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(parameterValue(processor, "balance"), 0.3f);
    open.inspect.knob("balance").setValue(0.9, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(parameterValue(processor, "balance"), 0.7f);
}

TEST(EditorConstruction, PresetBoxListsTheNinePresetsAndSaysPresetsWhenEmpty)
{
    const std::vector<std::string> names = {"Default", "Sparkle",  "Octaver",        "Lucky Sevens", "Fallen",
                                            "Karma",   "Nephilim", "Ashes to Ashes", "Heaven & Hell"};

    MoonsiftAudioProcessor processor;
    processor.editorConnection().setCurrentPreset(0);
    OpenEditor open(processor);
    auto& box = open.inspect.presetBox();

    ASSERT_EQ((size_t)box.getNumItems(), names.size());
    for (int index = 0; index < box.getNumItems(); ++index)
    {
        EXPECT_EQ(box.getItemId(index), index + 1);
        EXPECT_EQ(box.getItemText(index).toStdString(), names[(size_t)index]);
    }
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(box.getTextWhenNothingSelected(), "Presets");
    EXPECT_TRUE(box.getName().isEmpty());
    EXPECT_EQ(box.findColour(juce::ComboBox::backgroundColourId), juce::Colours::transparentWhite);
    EXPECT_EQ(box.findColour(juce::ComboBox::focusedOutlineColourId), juce::Colours::transparentWhite);
}

TEST(EditorConstruction, OpensWithTheRememberedPresetSelected)
{
    MoonsiftAudioProcessor processor;
    processor.editorConnection().setCurrentPreset(4);
    OpenEditor open(processor);
    EXPECT_EQ(open.inspect.presetBox().getSelectedId(), 4);
    EXPECT_EQ(open.inspect.presetBox().getText(), "Lucky Sevens");
}

TEST(EditorConstruction, PresetThatIsNotInTheBoxLeavesNothingSelected)
{
    MoonsiftAudioProcessor processor;
    processor.editorConnection().setCurrentPreset(12);
    OpenEditor open(processor);
    deliverPendingMessages();
    EXPECT_EQ(open.inspect.presetBox().getSelectedId(), 0);
    EXPECT_EQ(processor.editorConnection().currentPreset(), 12);
    EXPECT_TRUE(processor.editorConnection().isPresetChangeArmed());
}

TEST(EditorConstruction, WindowIsFixedSizeAndBlackBehindTheBackground)
{
    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    EXPECT_FALSE(open.editor->isResizable());
    EXPECT_EQ(open.editor->findColour(juce::ResizableWindow::backgroundColourId), juce::Colours::black);
}

TEST(EditorConstruction, PresetMenuIsSeeThroughWithADarkGreyHighlightInsideTheEditor)
{
    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    auto& menuLook = open.inspect.presetBox().getLookAndFeel();
    EXPECT_EQ(menuLook.findColour(juce::PopupMenu::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ(menuLook.findColour(juce::PopupMenu::highlightedBackgroundColourId), juce::Colours::darkgrey);
    EXPECT_EQ(menuLook.getParentComponentForMenuOptions(
                  juce::PopupMenu::Options().withTargetComponent(&open.inspect.presetBox())),
              open.editor.get());
}

TEST(EditorConstruction, TimerRunsFromTheStartAndEachTickAdvancesTheBackground)
{
    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    EXPECT_TRUE(open.inspect.timerRunning());

    const auto& background = open.inspect.background();
    open.inspect.tick();
    EXPECT_EQ(background.getCurrentFrame(), background.getNumFrames() > 1 ? 1 : 0);
}

#if MOONSIFT_ANIMATED_BACKGROUND
// The frames a window kept stay with its processor: the window reopened shows them from the same store, which
// goes only with the last processor holding it.
TEST(EditorConstruction, AReopenedWindowFindsTheFramesTheLastOneKeptUntilItsProcessorGoes)
{
    std::weak_ptr<const void> store;
    {
        MoonsiftAudioProcessor processor;
        {
            OpenEditor open(processor);
            for (int tick = 0; tick < 3; ++tick)
                open.inspect.tick();
            store = open.inspect.background().shareWhatIsKept();
        }
        ASSERT_FALSE(store.expired()) << "closing the window let the frames go";
        OpenEditor reopened(processor);
        EXPECT_EQ(reopened.inspect.background().shareWhatIsKept(), store.lock());
    }
    EXPECT_TRUE(store.expired());
}
#endif
} // namespace
