#include "DesktopTools.h"

namespace
{
bool run(const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdErr))
        return false;
    const auto output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(20000) || process.getExitCode() != 0)
    {
        std::cerr << command.joinIntoString(" ") << " failed: " << output << std::endl;
        return false;
    }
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
