#include "PresetMenuLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

PresetMenuLookAndFeel::PresetMenuLookAndFeel()
{
    setColour(juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::darkgrey);
}

PresetMenuLookAndFeel::~PresetMenuLookAndFeel()
{
    // A menu open when the editor closes is dismissed with the box, but the framework deletes its window
    // only later, from the message loop: until then it must not draw with a look that is gone.
    for (auto& menu : menus)
        if (menu != nullptr)
            menu->setLookAndFeel(nullptr);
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

    menus.erase(std::remove_if(menus.begin(), menus.end(), [](const auto& menu) { return menu == nullptr; }),
                menus.end());
    menus.emplace_back(&menuWindow);
}
