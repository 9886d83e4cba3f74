/*
 * Clicks the editor's buttons by name and checks both what the window then shows and what the
 * processor has stored. One table of transitions starts from each of three views and gives the
 * view and the saved knob setting after a click; a second table steps through the presets with the
 * arrows. Separate tests cover the buttons that do nothing, bypass and the web site link. The
 * processor is declared before its window in each test, so the window is destroyed first.
 */
#include "EditorInspector.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
// The three pictures the window may show. Knobs and help visible together would be a fourth, which
// viewOf reports as a failure.
enum class View
{
    knobsShown,
    knobsHidden,
    helpShown,
};

const char* nameOf(View view)
{
    switch (view)
    {
        case View::knobsShown:
            return "knobs shown";
        case View::knobsHidden:
            return "knobs hidden";
        case View::helpShown:
            return "help shown";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

// The view the window shows, read from the children; a mixed picture fails the test.
View viewOf(const EditorInspector& inspect)
{
    // The first knob serves as the reference for the other seven and for the readouts. The checks
    // are EXPECTs, since an ASSERT can't be used in a function that returns a value.
    const auto knobs = inspect.knobs();
    const auto knobsOnScreen = knobs.front()->isVisible();
    for (auto* knob : knobs)
        EXPECT_EQ(knob->isVisible(), knobsOnScreen) << "the eight knobs show and hide together";
    EXPECT_EQ(inspect.knobsVisible(), knobsOnScreen) << "the readouts follow the knobs";

    const auto helpOnScreen = inspect.helpPanel().isVisible();
    EXPECT_FALSE(knobsOnScreen && helpOnScreen) << "the help panel never shows over the knobs";
    if (helpOnScreen)
        return View::helpShown;
    return knobsOnScreen ? View::knobsShown : View::knobsHidden;
}

// Opens the window in the given view: the two knob views from the saved setting, help from a click.
void bringTo(View view, MoonsiftAudioProcessor& processor, std::unique_ptr<OpenEditor>& open)
{
    // Stored before the window is built, because the window takes its first view from it. For
    // helpShown the comparison is false, so help is opened over hidden knobs with a saved setting
    // of false.
    processor.editorConnection().setKnobsShown(view == View::knobsShown);
    open = std::make_unique<OpenEditor>(processor);
    // Lets everything queued by the opening run first, so that it can't mix with the effects of
    // the click.
    deliverPendingMessages();
    if (view == View::helpShown)
        open->inspect.click("helpButton");
    ASSERT_EQ(viewOf(open->inspect), view);
}

struct Transition
{
    View from;
    const char* click;
    View to;
    // The saved knob setting after the click; help never writes it.
    bool knobsShownAfter;
};

// GoogleTest prints a parameter with this operator, so a failing row names its views and its
// button.
std::ostream& operator<<(std::ostream& stream, const Transition& transition)
{
    return stream << nameOf(transition.from) << " + " << transition.click << " -> " << nameOf(transition.to);
}

class EditorViewTransition : public ::testing::TestWithParam<Transition>
{
};

TEST_P(EditorViewTransition, ClickMovesTheWindowToItsNextView)
{
    const auto& transition = GetParam();
    MoonsiftAudioProcessor processor;
    std::unique_ptr<OpenEditor> open;
    bringTo(transition.from, processor, open);

    open->inspect.click(transition.click);

    EXPECT_EQ(viewOf(open->inspect), transition.to);
    EXPECT_EQ(processor.editorConnection().areKnobsShown(), transition.knobsShownAfter);
}

// Nine rows pair the three views with the three working buttons; the last three click something
// inert in each view. Opening help over shown knobs keeps the saved setting true although the
// knobs disappear. From help, the knobs button turns the saved false into true, while either help
// button goes back to hidden knobs.
INSTANTIATE_TEST_SUITE_P(
    EveryViewAndButton, EditorViewTransition,
    ::testing::Values(Transition{View::knobsShown, "showKnobsButton", View::knobsHidden, false},
                      Transition{View::knobsShown, "helpButton", View::helpShown, true},
                      Transition{View::knobsShown, "helpCogButton", View::helpShown, true},
                      Transition{View::knobsHidden, "showKnobsButton", View::knobsShown, true},
                      Transition{View::knobsHidden, "helpButton", View::helpShown, false},
                      Transition{View::knobsHidden, "helpCogButton", View::helpShown, false},
                      Transition{View::helpShown, "showKnobsButton", View::knobsShown, true},
                      Transition{View::helpShown, "helpButton", View::knobsHidden, false},
                      Transition{View::helpShown, "helpCogButton", View::knobsHidden, false},
                      Transition{View::knobsShown, "logoButton", View::knobsShown, true},
                      Transition{View::knobsHidden, "subtitleButton", View::knobsHidden, false},
                      Transition{View::helpShown, "helpPanel", View::helpShown, false}));

TEST(EditorButtons, InertButtonsChangeNothing)
{
    for (const auto* name : {"logoButton", "subtitleButton", "helpPanel"})
    {
        MoonsiftAudioProcessor processor;
        // Any preset but 0 would do: a click that cleared or stepped the selection would then be
        // noticed.
        processor.editorConnection().setCurrentPreset(3);
        std::unique_ptr<OpenEditor> open;
        bringTo(View::knobsShown, processor, open);
        auto opened = 0;
        // Takes the place of the real action, so no browser starts during the test and a stray
        // call is counted.
        open->editor->openWebsite = [&opened](const juce::URL&) { ++opened; };

        open->inspect.click(name);

        EXPECT_FALSE(processor.editorConnection().isBypassed()) << name;
        EXPECT_EQ(processor.editorConnection().currentPreset(), 3) << name;
        EXPECT_EQ(open->inspect.presetBox().getSelectedId(), 3) << name;
        EXPECT_EQ(opened, 0) << name;
        EXPECT_TRUE(open->inspect.timerRunning()) << name;
    }
}

TEST(EditorButtons, BypassSwitchesTheEffectThePictureAndTheTimer)
{
    // Image equality compares the shared pixel data, not the pixels one by one. It can hold here
    // because ImageCache returns the same image for the same embedded bytes while that image is
    // still in use.
    const auto red =
        juce::ImageCache::getFromMemory(BinaryData::bypassred_png, BinaryData::bypassred_pngSize);
    const auto white =
        juce::ImageCache::getFromMemory(BinaryData::bypasswhite_png, BinaryData::bypasswhite_pngSize);
    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    auto& bypass = open.inspect.button("bypassButton");
    // A canvas for calling paint directly, so the test decides exactly when a paint happens.
    juce::Image window(juce::Image::ARGB, 720, 405, true);
    juce::Graphics g(window);

    open.inspect.click("bypassButton");
    EXPECT_TRUE(processor.editorConnection().isBypassed());
    EXPECT_TRUE(bypass.getNormalImage() == red);
    EXPECT_FALSE(open.inspect.timerRunning());
    // Painting is what restarts the timer, so a paint during bypass has to be tried as well as the
    // click.
    open.editor->paint(g);
    EXPECT_FALSE(open.inspect.timerRunning()) << "a bypassed window stands still";

    open.inspect.click("bypassButton");
    EXPECT_FALSE(processor.editorConnection().isBypassed());
    EXPECT_TRUE(bypass.getNormalImage() == white);
    EXPECT_FALSE(open.inspect.timerRunning()) << "the click itself does not restart the timer";
    open.editor->paint(g);
    EXPECT_TRUE(open.inspect.timerRunning()) << "the next paint does";
}

struct ArrowCase
{
    int selectedId; // 0: nothing selected
    const char* arrow;
    int expectedId;
};

std::ostream& operator<<(std::ostream& stream, const ArrowCase& arrowCase)
{
    return stream << arrowCase.arrow << " from " << arrowCase.selectedId;
}

class EditorPresetArrow : public ::testing::TestWithParam<ArrowCase>
{
};

TEST_P(EditorPresetArrow, SelectsAndAppliesTheNeighbouringPreset)
{
    const auto& arrowCase = GetParam();
    MoonsiftAudioProcessor processor;
    // Set before the window opens, so that the box starts from this preset.
    processor.editorConnection().setCurrentPreset(arrowCase.selectedId);
    OpenEditor open(processor);
    deliverPendingMessages();

    open.inspect.click(arrowCase.arrow);

    // The box and the processor each hold the preset number, and an arrow has to move both.
    EXPECT_EQ(open.inspect.presetBox().getSelectedId(), arrowCase.expectedId);
    EXPECT_EQ(processor.editorConnection().currentPreset(), arrowCase.expectedId);
}

// The previous arrow does not mirror the next one at the ends: from 9 next wraps to 1, but from 1
// previous goes to 6, just as it does with nothing selected.
INSTANTIATE_TEST_SUITE_P(NoSelectionFirstMiddleAndLast, EditorPresetArrow,
                         ::testing::Values(ArrowCase{0, "previousPresetButton", 6}, // Karma
                                           ArrowCase{0, "nextPresetButton", 1},     // Default
                                           ArrowCase{1, "previousPresetButton", 6}, // not the last item
                                           ArrowCase{1, "nextPresetButton", 2},
                                           ArrowCase{4, "previousPresetButton", 3},
                                           ArrowCase{4, "nextPresetButton", 5},
                                           ArrowCase{9, "previousPresetButton", 8},
                                           ArrowCase{9, "nextPresetButton", 1})); // wraps to the first

TEST(EditorButtons, MakersWordmarkOpensTheWebSite)
{
    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    std::vector<juce::String> opened;
    // toString(false) leaves out any query parameters, so the comparison is with the bare address.
    open.editor->openWebsite = [&opened](const juce::URL& url) { opened.push_back(url.toString(false)); };

    open.inspect.click("websiteButton");

    // An ASSERT, because front() on an empty vector would be undefined.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), juce::String(MOONSIFT_WEBSITE));
}
} // namespace
