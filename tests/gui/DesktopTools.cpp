#include "DesktopTools.h"

namespace
{
bool run(const juce::StringArray& command, juce::String* output = nullptr)
{
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    const auto printed = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(20000) || process.getExitCode() != 0)
    {
        std::cerr << command.joinIntoString(" ") << " failed: " << printed << std::endl;
        return false;
    }
    if (output != nullptr)
        *output = printed;
    return true;
}
} // namespace

namespace DesktopTools
{
juce::Image photographScreen(const juce::File& scratchFile)
{
    scratchFile.deleteFile();
    if (!run({"import", "-window", "root", scratchFile.getFullPathName()}))
        return {};
    return juce::ImageFileFormat::loadFrom(scratchFile);
}

bool focusWindowAt(juce::Point<int> screenPosition)
{
    // The pointer's place comes as lines of NAME=value, the window's among them.
    juce::String location;
    if (!movePointerTo(screenPosition) || !run({"xdotool", "getmouselocation", "--shell"}, &location))
        return false;
    const auto window = location.fromFirstOccurrenceOf("WINDOW=", false, false)
                            .upToFirstOccurrenceOf("\n", false, false)
                            .trim();
    return window.isNotEmpty() && run({"xdotool", "windowfocus", window});
}

bool movePointerTo(juce::Point<int> screenPosition)
{
    // No --sync: xdotool waits for a pointer motion that never comes when the pointer is already there.
    return run({"xdotool", "mousemove", juce::String(screenPosition.x), juce::String(screenPosition.y)});
}

bool clickAt(juce::Point<int> screenPosition)
{
    return movePointerTo(screenPosition) && run({"xdotool", "click", "1"});
}
} // namespace DesktopTools
