#include "state/XmlParserHazards.h"

#include <gtest/gtest.h>

namespace
{
struct HazardCase
{
    const char* text;
    bool hazardous;
};

TEST(XmlParserHazards, NamesTheTextJucesParserMishandlesAndNothingElse)
{
    const HazardCase cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MoonsiftSettingsState/>", false},
        {"<MoonsiftSettingsState><PARAM id=\"mix\" value=\"0.5\"/></MoonsiftSettingsState>", false},
        {"<a b=\"&amp;&lt;&gt;&quot;&apos;\">&#x41;&#X4a;&#65;</a>", false},
        {"<a><?p?>x</a>", true},
        {"<?xml version=\"1.0\"?> <a><?p?></a>", true},
        {"<?xml version=\"1.0\"", true},
        {"<a>&#x4", true},
        {"<a>&#65", true},
        {"<a>&#;</a>", true},
        {"<a>&#x;</a>", true},
        {"<a>&#xg;</a>", true},
        {"<a b=\"&#12\"/>", true},
        {"<a>&custom-name.1;</a>", false},
        {"<a>&<b>&#x0;</b></a>", true},
        {"<a>& </a>", true},
        {"<a>&amp</a>", true},
    };
    for (const auto& hazard : cases)
        EXPECT_EQ(hasXmlParserHazard(juce::String::fromUTF8(hazard.text)), hazard.hazardous) << hazard.text;
}
} // namespace
