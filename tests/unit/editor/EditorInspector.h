#pragma once

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace juce
{
// The platform's message dispatch, which MessageManager::runDispatchLoopUntil runs as well; that function
// exists only when modal loops are enabled, and the plug-in is built without them.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Delivers every queued message, including the ones that delivering the others posts: the asynchronous change
// notifications of the preset box, the knobs and the button clicks.
inline void deliverPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

// Sees the editor's children, its timer and its state the way a user sees the window, for the tests.
class EditorInspector
{
public:
    explicit EditorInspector(MoonsiftAudioProcessorEditor& editorToInspect) : editor(editorToInspect) {}

    // Every child by its member name.
    std::vector<std::pair<std::string, juce::Component*>> children() const
    {
        std::vector<std::pair<std::string, juce::Component*>> named{
            {"presetBox", &editor.presetBox},
            {"websiteButton", &editor.websiteButton},
            {"previousPresetButton", &editor.previousPresetButton},
            {"nextPresetButton", &editor.nextPresetButton},
            {"bypassButton", &editor.bypassButton},
            {"helpButton", &editor.helpButton},
            {"logoButton", &editor.logoButton},
            {"subtitleButton", &editor.subtitleButton},
            {"helpCogButton", &editor.helpCogButton},
            {"showKnobsButton", &editor.showKnobsButton},
            {"helpPanel", &editor.helpPanel},
        };
        for (size_t index = 0; index < knobTable.size(); ++index)
            named.emplace_back(std::string(knobTable[index].parameterId) + "Knob", editor.knobs[index].get());
        return named;
    }

    juce::Component& child(const std::string& name) const
    {
        for (const auto& [childName, component] : children())
            if (childName == name)
                return *component;
        ADD_FAILURE() << "no child named " << name;
        return editor;
    }

    juce::ImageButton& button(const std::string& name) const
    {
        return dynamic_cast<juce::ImageButton&>(child(name));
    }

    juce::Slider& knob(const std::string& parameterId) const
    {
        return dynamic_cast<juce::Slider&>(child(parameterId + "Knob"));
    }

    std::vector<juce::Slider*> knobs() const
    {
        std::vector<juce::Slider*> sliders;
        for (const auto* id :
             {"pitchLeft", "pitchRight", "balance", "mix", "delay", "feedback", "lfo", "frequency"})
            sliders.push_back(&knob(id));
        return sliders;
    }

    juce::ComboBox& presetBox() const { return editor.presetBox; }
    juce::ImageButton& helpPanel() const { return editor.helpPanel; }
    bool knobsVisible() const { return editor.knobsVisible; }
    bool timerRunning() const { return editor.isTimerRunning(); }
    const GifAnimation& background() const { return editor.backgroundGif; }
    void tick() { editor.timerCallback(); }
    // What a tick does, returning the areas it asks to repaint instead of asking the window.
    juce::RectangleList<int> advance() { return editor.advanceAnimation(); }

    // A click as the user makes it: through the button, delivered by the message loop.
    void click(const std::string& buttonName) const
    {
        button(buttonName).triggerClick();
        deliverPendingMessages();
    }

private:
    MoonsiftAudioProcessorEditor& editor;
};

// A processor with its editor open, the way a host has them: the editor built by the processor.
struct OpenEditor
{
    explicit OpenEditor(MoonsiftAudioProcessor& processorToShow)
        : editor(static_cast<MoonsiftAudioProcessorEditor*>(processorToShow.createEditor())), inspect(*editor)
    {
    }

    std::unique_ptr<MoonsiftAudioProcessorEditor> editor;
    EditorInspector inspect;
};

inline float parameterValue(MoonsiftAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

inline void setParameter(MoonsiftAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}
