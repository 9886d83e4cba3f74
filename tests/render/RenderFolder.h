#pragma once

#include "TestAudio.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

// A test's own scratch folder, and the tool run inside it with a home folder of its own, so that no
// plug-in installed for the user takes part.
class RenderFolder : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const;
    juce::File file(const std::string& name) const;

    ToolRun run(const std::vector<std::string>& arguments) const;

    // Runs the tool, expects it to succeed, and reads the WAV it wrote to `output`.
    TestAudio::Decoded render(const std::vector<std::string>& arguments, const std::string& output) const;

    // Writes a test signal to a file in the folder and returns the file's path.
    std::string input(const std::string& name, const juce::AudioBuffer<float>& audio, double sampleRate,
                      TestAudio::FileFormat format = TestAudio::FileFormat::wavFloat) const;

    // Whether the plug-in does anything yet to a sound it is not bypassing.
    bool engineChangesTheSound() const;

    juce::File folder;
};
