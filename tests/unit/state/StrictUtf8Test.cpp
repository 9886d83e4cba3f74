#include "state/StrictUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool valid;
};

TEST(StrictUtf8, AcceptsTheStandardsFormsAndNothingElse)
{
    const Utf8Case cases[] = {
        {"ASCII", "<MoonsiftSettingsState/>", true},
        {"two bytes", "\xC3\xA9", true},
        {"three bytes", "\xE2\x82\xAC", true},
        {"four bytes", "\xF0\x9F\x8E\xB5", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"overlong two bytes", "\xC1\xB2", false},
        {"overlong two bytes for zero", "\xC0\x80", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead byte F5", "\xF5\x80\x80\x80", false},
        {"lone continuation byte", "a\x80", false},
        {"cut short", "a\xE2\x82", false},
        {"bad second continuation byte", "\xE2\x82\x41", false},
    };
    for (const auto& utf8 : cases)
        EXPECT_EQ(isStrictUtf8(utf8.bytes.data(), (int)utf8.bytes.size()), utf8.valid) << utf8.name;
}
} // namespace
