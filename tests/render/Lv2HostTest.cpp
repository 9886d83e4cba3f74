// The LV2 build as lilv's own tools, which no one here wrote, see it.

#include "ToolRun.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
// lilv looks only where LV2_PATH says: the freshly built bundle's folder, not an installed copy.
std::map<std::string, std::string> builtBundleOnly()
{
    return {{"LV2_PATH", juce::File(MOONSIFT_LV2_PATH).getParentDirectory().getFullPathName().toStdString()}};
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(Lv2Host, Lv2lsFindsThePluginByItsUri)
{
    const auto listed = runProgram({LV2LS_PROGRAM}, builtBundleOnly());
    ASSERT_EQ(listed.exitCode, 0) << listed.standardError;
    EXPECT_EQ(listed.standardOutput, std::string(MOONSIFT_LV2_URI) + "\n");
}

TEST(Lv2Host, Lv2infoListsTheStereoPortsOfTheBuiltBundle)
{
    const auto info = runProgram({LV2INFO_PROGRAM, MOONSIFT_LV2_URI}, builtBundleOnly());
    ASSERT_EQ(info.exitCode, 0) << info.standardError;
    const auto& text = info.standardOutput;

    EXPECT_TRUE(contains(text, "Name:              Moonsift")) << text;
    EXPECT_TRUE(contains(text, "Author:            Crowfen")) << text;
    EXPECT_TRUE(contains(text, "Bundle:            file://" + std::string(MOONSIFT_LV2_PATH))) << text;

    // Two audio inputs and two audio outputs, the left and right of one group each.
    for (const auto* symbol : {"audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2"})
        EXPECT_TRUE(contains(text, std::string("Symbol:      ") + symbol)) << symbol;
    int audioPorts = 0;
    for (size_t at = text.find("lv2core#AudioPort"); at != std::string::npos;
         at = text.find("lv2core#AudioPort", at + 1))
        ++audioPorts;
    EXPECT_EQ(audioPorts, 4);
    EXPECT_TRUE(contains(text, "port-groups#left"));
    EXPECT_TRUE(contains(text, "port-groups#right"));
}
