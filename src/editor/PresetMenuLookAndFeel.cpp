#include "PresetMenuLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

PresetMenuLookAndFeel::PresetMenuLookAndFeel()
{
    setColour(juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::darkgrey);
}

juce::Component*
PresetMenuLookAndFeel::getParentComponentForMenuOptions(const juce::PopupMenu::Options& options)
{
    if (auto* parent = options.getParentComponent())
        return parent;
    if (auto* target = options.getTargetComponent())
        return target->findParentComponentOfClass<juce::AudioProcessorEditor>();
    return nullptr;
}

void PresetMenuLookAndFeel::preparePopupMenuWindow(juce::Component& menuWindow)
{
    // The framework makes the menu opaque, painting it white first, whenever the desktop cannot blend
    // windows; inside the editor the editor blends it, whatever the desktop.
    if (menuWindow.getParentComponent() != nullptr)
        menuWindow.setOpaque(false);
}
