// The state documents the fuzzer found to break the restore, kept as regression cases.

#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
juce::MemoryBlock blobWith(const std::string& text)
{
    juce::MemoryOutputStream blob;
    blob.writeInt(0x21324356);
    blob.writeInt((int)text.size());
    blob.write(text.data(), text.size());
    blob.writeByte(0);
    return blob.getMemoryBlock();
}

std::vector<float> valuesOf(MoonsiftAudioProcessor& processor)
{
    std::vector<float> values;
    for (const auto& spec : parameterTable)
        values.push_back(processor.parameters.getRawParameterValue(spec.id)->load());
    return values;
}

// Documents a restore must ignore as a whole: the parameters keep the values they had.
struct RefusedDocument
{
    const char* name;
    const char* text;
};

class RefusedStateDocument : public ::testing::TestWithParam<RefusedDocument>
{
};

TEST_P(RefusedStateDocument, ChangesNoParameter)
{
    MoonsiftAudioProcessor processor;
    const auto before = valuesOf(processor);
    const auto blob = blobWith(GetParam().text);
    processor.setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_EQ(valuesOf(processor), before);
}

INSTANTIATE_TEST_SUITE_P(
    FuzzFindings, RefusedStateDocument,
    ::testing::Values(
        // JUCE's parser never returned from this one.
        RefusedDocument{
            "instructionInsideAnElement",
            "<MoonsiftSettingsState><PARAM id=\"mix\" value=\"0.1\"/><?\?>A</MoonsiftSettingsState>"},
        // JUCE's parser read past the end of the text.
        RefusedDocument{"unfinishedCharacterReference",
                        "<MoonsiftSettingsState><PARAM id=\"mix\" value=\"0.1\"/>&#x0"},
        // ...and past the end of an entity it expanded.
        RefusedDocument{
            "ampersandBeforeAnElement",
            "<MoonsiftSettingsState><PARAM id=\"mix\" value=\"0.1\"/>&<M>&#x0;</MoonsiftSettingsState>"},
        // JUCE's strings copied more bytes than they had allocated for an overlong UTF-8 form.
        RefusedDocument{"overlongUtf8",
                        "<MoonsiftSettingsState><PARAM id=\"mix\" value=\"0.1\"/><PA\xC1\xB2\xDF\x96/>"
                        "</MoonsiftSettingsState>"},
        // The parameter bound to the first id while the save wrote back the last one.
        RefusedDocument{"repeatedAttribute",
                        "<MoonsiftSettingsState><PARAM id=\"frequency\" value=\"3\" id=\"mix\" "
                        "value=\"0.1\"/></MoonsiftSettingsState>"}),
    [](const auto& documentInfo) { return std::string(documentInfo.param.name); });

TEST(SavedStateFuzzFindings, AValueThatIsNotANumberGivesTheDefault)
{
    for (const auto& spec : parameterTable)
    {
        MoonsiftAudioProcessor processor;
        auto* parameter = processor.parameters.getParameter(spec.id);
        parameter->setValueNotifyingHost(1.0f);
        const auto blob = blobWith(std::string("<MoonsiftSettingsState><PARAM id=\"") + spec.id +
                                   "\" value=\"nan\"/></MoonsiftSettingsState>");
        processor.setStateInformation(blob.getData(), (int)blob.getSize());
        EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue(spec.id)->load(), spec.defaultValue)
            << spec.id;
        EXPECT_FLOAT_EQ(parameter->getValue(), parameter->getDefaultValue()) << spec.id;
    }
}
} // namespace
