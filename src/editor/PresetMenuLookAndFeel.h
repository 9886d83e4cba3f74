#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset box's look: the framework's, with a see-through menu whose item under the mouse lies on a dark
// grey bar. The menu opens inside the editor's own window rather than as a window of its own on the desktop:
// only there is its see-through background blended with the picture beneath by the editor itself, on every
// platform. A desktop that cannot blend windows (X11 without a compositor) would otherwise get an opaque
// menu window that the framework paints white, on which the white names vanish.
class PresetMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PresetMenuLookAndFeel();

    juce::Component* getParentComponentForMenuOptions(const juce::PopupMenu::Options& options) override;
    void preparePopupMenuWindow(juce::Component& menuWindow) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetMenuLookAndFeel)
};
