/*
 * Opens, paints, operates and closes a processor's editor without a real window. open() creates
 * the editor, gathers its controls and makes an image of its size, which paint() and operate()
 * then use until close() drops them. paint() needs an open editor, while operate() does nothing
 * when there are no controls. Clicks and other asynchronous changes take effect only when messages
 * are delivered, so the methods that cause them deliver messages before they return.
 */
#include "EditorWorkout.h"

#include "MessageDispatch.h"

#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
// Where the editor lets its web link be redirected, the workout sends it nowhere: clicking it must not start
// a browser on the machine that runs the tests.
template <typename Editor>
auto silenceWebsiteLink(Editor& editor, int) -> decltype(editor.openWebsite = nullptr, void())
{
    editor.openWebsite = [](const juce::URL&) {};
}

// The call passes 0, an int, so the overload above wins wherever the editor has an openWebsite to
// assign. Without that member it drops out of overload resolution and this one, which does
// nothing, is taken.
template <typename Editor> void silenceWebsiteLink(Editor&, long) {}

bool isControl(juce::Component& component)
{
    return dynamic_cast<juce::Button*>(&component) != nullptr ||
           dynamic_cast<juce::Slider*>(&component) != nullptr ||
           dynamic_cast<juce::ComboBox*>(&component) != nullptr;
}

// Searches depth first and does not descend into a control, so the parts a slider or combo box is
// built from are not operated separately.
void collectControls(juce::Component& parent, juce::Array<juce::Component*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (isControl(*child))
            found.add(child);
        else
            collectControls(*child, found);
    }
}
} // namespace

EditorWorkout::EditorWorkout(juce::AudioProcessor& processorToShow, std::uint32_t seed)
    : processor(processorToShow), random((juce::int64)seed)
{
}

EditorWorkout::~EditorWorkout()
{
    close();
}

void EditorWorkout::open()
{
    // The editor is owned here from now on. A null result ends open() before the opening is
    // counted.
    editor.reset(processor.createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    if (auto* moonsiftEditor = dynamic_cast<MoonsiftAudioProcessorEditor*>(editor.get()))
        silenceWebsiteLink(*moonsiftEditor, 0);
    ++openCount;
    controls.clear();
    collectControls(*editor, controls);
    canvas = juce::Image(juce::Image::ARGB, juce::jmax(1, editor->getWidth()),
                         juce::jmax(1, editor->getHeight()), true);
    deliverPendingMessages();
}

void EditorWorkout::paint()
{
    juce::Graphics g(canvas);
    editor->paintEntireComponent(g, true);
    ++paintCount;
}

void EditorWorkout::operate()
{
    if (controls.isEmpty())
        return;
    auto* control = controls[random.nextInt(controls.size())];
    if (auto* button = dynamic_cast<juce::Button*>(control))
    {
        button->triggerClick();
    }
    else if (auto* knob = dynamic_cast<juce::Slider*>(control))
    {
        knob->setValue(knob->getMinimum() + random.nextDouble() * (knob->getMaximum() - knob->getMinimum()),
                       juce::sendNotificationSync);
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*>(control))
    {
        // Ranges from -1, which clears the selection, to the last item: three items give -1 to 2,
        // and an empty box gives -1.
        const auto index = random.nextInt(box->getNumItems() + 1) - 1;
        box->setSelectedItemIndex(index, juce::sendNotificationAsync);
    }
    ++actionCount;
    deliverPendingMessages();
}

void EditorWorkout::close()
{
    if (editor == nullptr)
        return;
    // The controls are raw pointers into the editor, so they go first. Messages still queued are
    // then delivered with the editor already gone.
    controls.clear();
    editor.reset();
    deliverPendingMessages();
}
