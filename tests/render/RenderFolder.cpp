/*
 * Gives each test a temporary folder and runs the render tool with it as the home folder. Paths
 * resolve against that folder, so SetUp has to run before the other methods; inputs are written
 * there, results are read back from there, and TearDown deletes it with everything in it.
 */
#include "RenderFolder.h"

#include <unistd.h>

void RenderFolder::SetUp()
{
    // CTest runs many of these processes at once: the name must be one no other process can pick.
    const auto name = "moonsift-render-test-" + juce::String(getpid()) + "-" +
                      juce::String::toHexString(juce::Random::getSystemRandom().nextInt64());
    folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
    ASSERT_FALSE(folder.exists());
    ASSERT_TRUE(folder.createDirectory());
}

void RenderFolder::TearDown()
{
    folder.deleteRecursively();
}

std::string RenderFolder::path(const std::string& name) const
{
    return file(name).getFullPathName().toStdString();
}

juce::File RenderFolder::file(const std::string& name) const
{
    return folder.getChildFile(name);
}

ToolRun RenderFolder::run(const std::vector<std::string>& arguments) const
{
    return runRenderTool(arguments, {{"HOME", folder.getFullPathName().toStdString()}});
}

TestAudio::Decoded RenderFolder::render(const std::vector<std::string>& arguments,
                                        const std::string& output) const
{
    auto withOutput = arguments;
    withOutput.push_back(path(output));
    const auto result = run(withOutput);
    // GoogleTest's ASSERT macros work only in functions returning void, so a failed run is
    // recorded here and the read still goes ahead.
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    return TestAudio::read(file(output));
}

std::string RenderFolder::input(const std::string& name, const juce::AudioBuffer<float>& audio,
                                double sampleRate, TestAudio::FileFormat format) const
{
    TestAudio::write(file(name), audio, sampleRate, format);
    return path(name);
}

bool RenderFolder::engineChangesTheSound() const
{
    // A static local, so the probe renders once per process, in the folder of whichever test asks
    // first, and later calls reuse the answer.
    static const bool changes = [this]
    {
        const auto signal = TestAudio::sine(2, 48000.0, 0.3, 440.0, 0.25f);
        const auto rendered = render(
            {"--quiet", "--float", "--tail", "0", input("probe.wav", signal, 48000.0)}, "probe-out.wav");
        return TestAudio::largestDifference(rendered.audio, signal) > 1.0e-4f;
    }();
    return changes;
}
