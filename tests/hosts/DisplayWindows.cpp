#include "DisplayWindows.h"

#include "HostScratch.h"
#include "render/ToolRun.h"

#include <iostream>

namespace
{
ToolRun runTool(const std::string& tool, const std::vector<std::string>& arguments,
                const DisplayWindows::Environment& environment)
{
    std::vector<std::string> command{programInPath(tool)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto run = runProgram(command, environment);
    // A search fails when it finds nothing, or when a window it looks at goes meanwhile (a menu closing):
    // neither is news.
    if (run.exitCode != 0 && arguments.front() != "search")
        std::cerr << tool << " " << arguments.front() << " failed: " << run.standardError << std::endl;
    return run;
}
} // namespace

namespace DisplayWindows
{
std::string visibleNamed(const std::string& title, const Environment& environment)
{
    const auto found =
        runTool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}, environment)
            .standardOutput;
    return juce::String(found).upToFirstOccurrenceOf("\n", false, false).trim().toStdString();
}

juce::Rectangle<int> boundsOf(const std::string& window, const Environment& environment)
{
    const auto shown = runTool("xdotool", {"getwindowgeometry", "--shell", window}, environment);
    if (shown.exitCode != 0)
        return {};
    juce::Rectangle<int> bounds;
    for (const auto& line : juce::StringArray::fromLines(shown.standardOutput))
    {
        const auto value = line.fromFirstOccurrenceOf("=", false, false).getIntValue();
        if (line.startsWith("X="))
            bounds.setX(value);
        else if (line.startsWith("Y="))
            bounds.setY(value);
        else if (line.startsWith("WIDTH="))
            bounds.setWidth(value);
        else if (line.startsWith("HEIGHT="))
            bounds.setHeight(value);
    }
    return bounds;
}

bool click(juce::Point<int> screenPosition, const Environment& environment)
{
    return runTool("xdotool",
                   {"mousemove", std::to_string(screenPosition.x), std::to_string(screenPosition.y), "click",
                    "1"},
                   environment)
               .exitCode == 0;
}

bool focus(const std::string& window, const Environment& environment)
{
    return runTool("xdotool", {"windowfocus", window}, environment).exitCode == 0;
}

bool pressKeys(const std::vector<std::string>& keys, const Environment& environment)
{
    // A pause between keys, as a person's, gives what one key opens the time to take the next.
    std::vector<std::string> arguments{"key", "--delay", "200"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return runTool("xdotool", arguments, environment).exitCode == 0;
}

juce::Image photograph(juce::Rectangle<int> area, const juce::File& scratchFile,
                       const Environment& environment)
{
    scratchFile.deleteFile();
    if (runTool("import", {"-window", "root", scratchFile.getFullPathName().toStdString()}, environment)
            .exitCode != 0)
        return {};
    const auto screen = juce::ImageFileFormat::loadFrom(scratchFile);
    if (!screen.isValid() || !screen.getBounds().contains(area))
        return {};
    return screen.getClippedImage(area).createCopy();
}
} // namespace DisplayWindows
