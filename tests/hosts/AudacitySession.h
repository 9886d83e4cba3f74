#pragma once

#include "render/ToolRun.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

// Audacity on the display in DISPLAY, started with a configuration of the test's own (its scripting
// module enabled, a temporary folder in the test's home, exports as 32-bit float WAV without dither, and
// of the effects that are not Audacity's own only the build's plug-in enabled) and driven through that
// module's pipes, one command and its answer at a time, or through its menus as a user would.
class AudacitySession
{
public:
    AudacitySession(const juce::File& home, std::map<std::string, std::string> environment);
    ~AudacitySession();

    // Whether Audacity came up, answering on its pipe; why not when it did not.
    bool isReady() const { return ready; }
    const std::string& failure() const { return whyNot; }

    // A scripting command's answer, its last line "BatchCommand finished: OK" when it worked; empty when
    // Audacity did not answer in time.
    std::string send(const std::string& command);

    // Chooses the last item of the Effect menu with the keyboard, as a user would: the build's plug-in,
    // the only effect listed after Audacity's own. False when the menu did not open.
    bool chooseLastEffectFromMenu();

    // Presses the Apply button of the effect's dialog with this title and waits until the effect has
    // been applied and its dialog has closed; false when it did not close.
    bool applyEffectDialog(const std::string& title);

    // Saves the project to the file and quits through File > Exit, as a user would; false when Audacity
    // was still running a minute later (it is then stopped when the session goes).
    bool saveAndQuit(const juce::File& project);

private:
    void writeConfiguration(const juce::File& home) const;
    bool continuePastStartDialogs();
    void forgetOpenProjects(const juce::File& home) const;
    void leaveOnlyTheBuiltPluginEnabled(const juce::File& home) const;
    // Clicks the visible dialog where button says, from the dialog's place on the screen, and waits for
    // the dialog to close; false when it did not.
    bool pressButtonOf(const std::string& dialog,
                       const std::function<juce::Point<int>(juce::Rectangle<int>)>& button);
    bool openPipes();

    std::map<std::string, std::string> environment;
    std::unique_ptr<BackgroundProgram> audacity;
    std::string mainWindow;
    int toAudacity = -1;
    int fromAudacity = -1;
    std::string pending;
    bool ready = false;
    std::string whyNot;
};
