#include "AudacitySession.h"

#include "DisplayWindows.h"
#include "HostScratch.h"

#include <functional>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
// mod-script-pipe's fixed names: one Audacity per user at a time can be scripted.
std::string pipePath(const char* direction)
{
    return "/tmp/audacity_script_pipe." + std::string(direction) + "." + std::to_string(getuid());
}

juce::File scriptingModule()
{
    return juce::File(MOONSIFT_AUDACITY_MODULE_DIR).getChildFile("mod-script-pipe.so");
}
} // namespace

AudacitySession::AudacitySession(const juce::File& home, std::map<std::string, std::string> hostEnvironment)
    : environment(std::move(hostEnvironment))
{
    if (!scriptingModule().existsAsFile())
    {
        whyNot = "Audacity's scripting module is not at " + scriptingModule().getFullPathName().toStdString();
        return;
    }
    writeConfiguration(home);
    // Audacity's first start checks the plug-ins in a child process, which loads the scripting module too
    // and makes the pipes anew, leaving the main process waiting on pipes no longer in /tmp: it is ended
    // once its plug-ins are registered, and the second start, which checks nothing, is the one scripted.
    for (const auto start : {"first", "second"})
    {
        audacity = std::make_unique<BackgroundProgram>(std::vector<std::string>{programInPath("audacity")},
                                                       environment);
        if (!continuePastStartDialogs())
            return;
        if (std::string(start) == "first")
        {
            audacity.reset();
            forgetOpenProjects(home);
            leaveOnlyTheBuiltPluginEnabled(home);
        }
    }
    if (!openPipes())
        return;
    ready = send("Message: Text=ready").find("BatchCommand finished: OK") != std::string::npos;
    if (!ready)
        whyNot = "Audacity does not answer on its scripting pipe";
}

AudacitySession::~AudacitySession()
{
    if (toAudacity >= 0)
        close(toAudacity);
    if (fromAudacity >= 0)
        close(fromAudacity);
    audacity.reset();
}

void AudacitySession::writeConfiguration(const juce::File& home) const
{
    // The module is enabled only when the date recorded for it is its file's: Audacity marks a module
    // whose file changed as new, and leaves a new one off.
    const auto moduleDate = scriptingModule().getLastModificationTime().formatted("%Y-%m-%dT%H:%M:%S");
    const auto temporary = home.getChildFile("audacity-temporary");
    temporary.createDirectory();
    const auto configuration = home.getChildFile(".config/audacity/audacity.cfg");
    configuration.getParentDirectory().createDirectory();
    // Without a version of its preferences Audacity takes them for an old release's and resets some, the
    // welcome dialog's among them.
    configuration.replaceWithText(
        "PrefsVersion=1.1.1r1\n"
        "[Module]\nmod-script-pipe=1\n"
        "[ModulePath]\nmod-script-pipe=" +
        scriptingModule().getFullPathName() +
        "\n"
        "[ModuleDateTime]\nmod-script-pipe=" +
        moduleDate +
        "\n"
        "[Directories]\nTempDir=" +
        temporary.getFullPathName() +
        "\n"
        "[GUI]\nShowSplashScreen=0\n"
        // Export2 to .wav: 32-bit float, undithered, as the render tool writes with --float.
        "[FileFormats/ExportFormat_SF1_Type]\nWAV_10000=6\n"
        "[Quality]\nHQDitherAlgorithmChoice=None\nDitherAlgorithmChoice=None\n");
}

void AudacitySession::forgetOpenProjects(const juce::File& home) const
{
    // An Audacity that was ended leaves its empty project listed for recovery, which the next start
    // would offer in a dialog.
    const auto configuration = home.getChildFile(".config/audacity/audacity.cfg");
    juce::StringArray kept;
    bool inProjects = false;
    for (const auto& line : juce::StringArray::fromLines(configuration.loadFileAsString()))
    {
        if (line.startsWith("["))
            inProjects = line == "[ActiveProjects]";
        if (!inProjects)
            kept.add(line);
    }
    configuration.replaceWithText(kept.joinIntoString("\n") + "\n");
    home.getChildFile("audacity-temporary").deleteRecursively();
    home.getChildFile("audacity-temporary").createDirectory();
}

void AudacitySession::leaveOnlyTheBuiltPluginEnabled(const juce::File& home) const
{
    // The registry the first start wrote lists each effect in a group of its own. Other plug-ins on the
    // machine would be listed in the Effect menu after Audacity's own effects, among them the build's,
    // and in an order that depends on their publishers: with them off, the build's is that menu's last.
    const auto registry = home.getChildFile(".config/audacity/pluginregistry.cfg");
    auto lines = juce::StringArray::fromLines(registry.loadFileAsString());
    for (int first = 0; first < lines.size();)
    {
        int end = first + 1;
        while (end < lines.size() && !lines[end].startsWith("["))
            ++end;
        juce::String family, path;
        for (int i = first; i < end; ++i)
        {
            if (lines[i].startsWith("EffectFamily="))
                family = lines[i].fromFirstOccurrenceOf("=", false, false);
            else if (lines[i].startsWith("Path="))
                path = lines[i].fromFirstOccurrenceOf("=", false, false);
        }
        const auto another = family.isNotEmpty() && family != "Audacity" && path != MOONSIFT_LV2_URI;
        for (int i = first; another && i < end; ++i)
            if (lines[i].startsWith("Enabled="))
                lines.set(i, "Enabled=0");
        first = end;
    }
    registry.replaceWithText(lines.joinIntoString("\n") + "\n");
}

bool AudacitySession::pressButtonOf(const std::string& dialog,
                                    const std::function<juce::Point<int>(juce::Rectangle<int>)>& button)
{
    const auto window = DisplayWindows::visibleNamed(dialog, environment);
    if (window.empty())
        return false;
    DisplayWindows::click(button(DisplayWindows::boundsOf(window, environment)), environment);
    for (int wait = 0; wait < 300 && !DisplayWindows::visibleNamed(dialog, environment).empty(); ++wait)
        juce::Thread::sleep(100);
    return DisplayWindows::visibleNamed(dialog, environment).empty();
}

bool AudacitySession::continuePastStartDialogs()
{
    // At its first start Audacity checks every LV2 plug-in it finds, then opens its main window, its
    // welcome and, when any plug-in failed the check (the system's, or ours), a list of those. Until both
    // are closed (by their buttons in the bottom right corner) the scripting pipe is not served.
    mainWindow.clear();
    for (int wait = 0; wait < 1200 && mainWindow.empty(); ++wait)
    {
        if (!audacity->isRunning())
        {
            whyNot = "Audacity quit while starting";
            return false;
        }
        juce::Thread::sleep(100);
        mainWindow = DisplayWindows::visibleNamed("Audacity", environment);
    }
    if (mainWindow.empty())
    {
        whyNot = "Audacity's main window did not appear in two minutes";
        return false;
    }
    juce::Thread::sleep(2000);
    for (const auto& [dialog, fromRight, fromBottom] :
         {std::tuple{"New Plugins", 61, 33}, std::tuple{"Welcome to Audacity!", 49, 23}})
        if (!DisplayWindows::visibleNamed(dialog, environment).empty() &&
            !pressButtonOf(dialog, [right = fromRight, bottom = fromBottom](juce::Rectangle<int> bounds)
                           { return bounds.getBottomRight() - juce::Point<int>(right, bottom); }))
        {
            whyNot = std::string("Audacity's dialog ") + dialog + " did not close";
            return false;
        }
    return true;
}

bool AudacitySession::openPipes()
{
    // The module reads its pipe from its own thread from the start; opening for writing waits for that
    // reader, so it is tried without waiting until it is there.
    for (int wait = 0; wait < 300 && toAudacity < 0; ++wait)
    {
        toAudacity = open(pipePath("to").c_str(), O_WRONLY | O_NONBLOCK);
        if (toAudacity < 0)
            juce::Thread::sleep(100);
    }
    if (toAudacity < 0)
    {
        whyNot = "Audacity's scripting pipe " + pipePath("to") + " did not open";
        return false;
    }
    fcntl(toAudacity, F_SETFL, 0);
    fromAudacity = open(pipePath("from").c_str(), O_RDONLY);
    if (fromAudacity < 0)
    {
        whyNot = "Audacity's answering pipe " + pipePath("from") + " did not open";
        return false;
    }
    return true;
}

std::string AudacitySession::send(const std::string& command)
{
    const auto line = command + "\n";
    if (write(toAudacity, line.data(), line.size()) != (ssize_t)line.size())
        return {};
    // An answer ends with its "BatchCommand finished" line and an empty line.
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        const auto finished = pending.find("BatchCommand finished:");
        if (finished != std::string::npos)
        {
            const auto end = pending.find("\n\n", finished);
            if (end != std::string::npos)
            {
                const auto answer = pending.substr(0, end + 1);
                pending.erase(0, end + 2);
                return answer;
            }
        }
        pollfd readable{fromAudacity, POLLIN, 0};
        if (poll(&readable, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const auto got = read(fromAudacity, buffer, sizeof(buffer));
        if (got <= 0)
            return {};
        pending.append(buffer, (size_t)got);
    }
    return {};
}

bool AudacitySession::chooseLastEffectFromMenu()
{
    // A menu that is open is a window of its own, named after the program. Effe&ct is the menu's
    // mnemonic; the menu takes the keys that follow once it is open.
    if (!DisplayWindows::focus(mainWindow, environment) || !DisplayWindows::pressKeys({"alt+c"}, environment))
        return false;
    bool open = false;
    for (int wait = 0; wait < 300 && !open; ++wait)
    {
        open = !DisplayWindows::visibleNamed("audacity", environment).empty();
        if (!open)
            juce::Thread::sleep(100);
    }
    return open && DisplayWindows::pressKeys({"End", "Return"}, environment);
}

bool AudacitySession::applyEffectDialog(const std::string& title)
{
    // Audacity 3.2's effect dialog has its buttons above the effect's own controls, Apply the rightmost.
    return pressButtonOf(title, [](juce::Rectangle<int> bounds)
                         { return bounds.getTopRight() + juce::Point<int>(-40, 20); });
}

bool AudacitySession::saveAndQuit(const juce::File& project)
{
    // A saved project quits without asking whether to save it. Exit ends Audacity before its answer
    // would come.
    if (send("SaveProject2: Filename=" + project.getFullPathName().toStdString())
            .find("BatchCommand finished: OK") == std::string::npos)
        return false;
    const std::string exit = "Exit:\n";
    if (write(toAudacity, exit.data(), exit.size()) != (ssize_t)exit.size())
        return false;
    for (int wait = 0; wait < 600 && audacity->isRunning(); ++wait)
        juce::Thread::sleep(100);
    return !audacity->isRunning();
}
