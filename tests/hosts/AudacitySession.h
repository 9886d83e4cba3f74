#pragma once

#include "render/ToolRun.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <string>

// Audacity on the display in DISPLAY, started with a configuration of the test's own (its scripting
// module enabled, a temporary folder in the test's home, exports as 32-bit float WAV without dither) and
// driven through that module's pipes, one command and its answer at a time.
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

private:
    void writeConfiguration(const juce::File& home) const;
    bool continuePastStartDialogs();
    void forgetOpenProjects(const juce::File& home) const;
    bool pressButtonOf(const std::string& dialog, int fromRight, int fromBottom);
    bool openPipes();

    std::map<std::string, std::string> environment;
    std::unique_ptr<BackgroundProgram> audacity;
    int toAudacity = -1;
    int fromAudacity = -1;
    std::string pending;
    bool ready = false;
    std::string whyNot;
};

// The window's id with exactly this title on the display, or an empty string (xdotool).
std::string visibleWindowNamed(const std::string& title,
                               const std::map<std::string, std::string>& environment);
