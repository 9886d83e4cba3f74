#include "Presets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
TEST(PresetValues, SetEachSoundParameterOnceWithThePresetsValue)
{
    // Ashes to Ashes: every value differs from the others that share its unit, so a swapped column shows.
    const std::map<std::string, float> expected = {
        {"pitchLeft", -5.0f}, {"pitchRight", 7.0f}, {"balance", 0.6f}, {"mix", 0.7f},
        {"delay", 0.4f},      {"feedback", 0.3f},   {"lfo", 0.8f},     {"frequency", 3.0f},
    };
    const auto& ashes = presetTable[7];
    ASSERT_STREQ(ashes.name, "Ashes to Ashes");

    std::map<std::string, float> applied;
    for (const auto& [id, value] : presetValues(ashes))
        EXPECT_TRUE(applied.emplace(id, value).second) << id << " is set twice";
    EXPECT_EQ(applied, expected);
}
} // namespace
