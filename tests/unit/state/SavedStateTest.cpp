#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
float valueOf(MoonsiftAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

void setPlain(MoonsiftAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

juce::MemoryBlock saveState(MoonsiftAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

juce::MemoryBlock blobWithText(const std::string& text, int declaredLength)
{
    juce::MemoryBlock blob;
    const juce::uint32 magic = 0x21324356;
    blob.append(&magic, 4);
    blob.append(&declaredLength, 4);
    blob.append(text.data(), text.size());
    blob.append("", 1);
    return blob;
}

juce::MemoryBlock blobWithText(const std::string& text)
{
    return blobWithText(text, (int)text.size());
}

std::string textOf(const juce::MemoryBlock& blob)
{
    return std::string(static_cast<const char*>(blob.getData()) + 8, blob.getSize() - 9);
}

TEST(SavedState, BlobIsMagicLengthSingleLineXmlAndTrailingZero)
{
    MoonsiftAudioProcessor processor;
    const auto blob = saveState(processor);
    const auto* bytes = static_cast<const unsigned char*>(blob.getData());

    ASSERT_GT(blob.getSize(), 9u);
    EXPECT_EQ(bytes[0], 0x56);
    EXPECT_EQ(bytes[1], 0x43);
    EXPECT_EQ(bytes[2], 0x32);
    EXPECT_EQ(bytes[3], 0x21);
    juce::uint32 length = 0;
    std::memcpy(&length, bytes + 4, 4);
    EXPECT_EQ(length, blob.getSize() - 9);
    EXPECT_EQ(bytes[blob.getSize() - 1], 0);

    const auto text = textOf(blob);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MoonsiftSettingsState>", 0), 0u)
        << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("<PARAM id=\"balance\" value=\"0.5\"/>"), std::string::npos) << text;
}

TEST(SavedState, SaveBeforePrepareStoresTheConstructedMirrors)
{
    MoonsiftAudioProcessor processor;
    const auto xml = juce::parseXML(juce::String(textOf(saveState(processor))));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getNumChildElements(), 11);

    const auto paramValue = [&](const char* id)
    { return xml->getChildByAttribute("id", id)->getDoubleAttribute("value", -1.0); };
    EXPECT_EQ(paramValue("bypass"), 0.0);
    EXPECT_EQ(paramValue("showKnobs"), 0.0);
    EXPECT_EQ(paramValue("presets"), 2.0); // currentPreset is still 1 before the first prepare
}

TEST(SavedState, RoundTripRestoresEveryParameter)
{
    MoonsiftAudioProcessor source;
    setPlain(source, "balance", 0.37f);
    setPlain(source, "delay", 1.25f);
    setPlain(source, "feedback", 0.0f);
    setPlain(source, "lfo", 1.0f);
    setPlain(source, "frequency", 4.2f);
    setPlain(source, "mix", 0.91f);
    setPlain(source, "pitchLeft", -12.0f);
    setPlain(source, "pitchRight", 5.0f);
    const auto blob = saveState(source);

    MoonsiftAudioProcessor restored;
    restored.setStateInformation(blob.getData(), (int)blob.getSize());
    for (const auto* id : {"balance", "delay", "feedback", "lfo", "frequency", "mix", "pitchLeft",
                           "pitchRight", "bypass", "showKnobs", "presets"})
        EXPECT_FLOAT_EQ(valueOf(restored, id), valueOf(source, id)) << id;
    EXPECT_EQ(saveState(restored), blob);
}

TEST(SavedState, MirrorsTravelThroughTheirParametersAndHoldThroughPrepare)
{
    for (int preset = 1; preset <= 9; ++preset)
    {
        SCOPED_TRACE(preset);
        MoonsiftAudioProcessor source;
        source.editorConnection().setCurrentPreset(preset);
        source.editorConnection().setBypassed(true);
        source.editorConnection().setKnobsShown(true);
        const auto blob = saveState(source);
        EXPECT_FLOAT_EQ(valueOf(source, "presets"), (float)preset + 1.0f);

        MoonsiftAudioProcessor restored;
        restored.setStateInformation(blob.getData(), (int)blob.getSize());
        for (const auto* when : {"restored", "prepared"})
        {
            SCOPED_TRACE(when);
            EXPECT_TRUE(restored.editorConnection().isBypassed());
            EXPECT_TRUE(restored.editorConnection().areKnobsShown());
            EXPECT_EQ(restored.editorConnection().currentPreset(), preset);
            restored.prepareToPlay(48000.0, 512);
        }
    }
}

TEST(SavedState, FreshInstanceAfterPrepareHasNoPresetAndSavesPresetsOne)
{
    MoonsiftAudioProcessor processor;
    processor.prepareToPlay(44100.0, 256);
    EXPECT_EQ(processor.editorConnection().currentPreset(), 0);
    EXPECT_FALSE(processor.editorConnection().isBypassed());
    saveState(processor);
    EXPECT_FLOAT_EQ(valueOf(processor, "presets"), 1.0f);
}

class GestureRecorder : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        changed.add(index);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        begun.add(index);
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        ended.add(index);
    }

    juce::Array<int> changed, begun, ended;
};

TEST(SavedState, EverySaveAnnouncesTheThreeSettingsToTheHost)
{
    MoonsiftAudioProcessor processor;
    GestureRecorder recorder;
    processor.addListener(&recorder);
    saveState(processor);
    saveState(processor);
    processor.removeListener(&recorder);

    const juce::Array<int> twice{8, 9, 10, 8, 9, 10};
    EXPECT_EQ(recorder.begun, twice);
    EXPECT_EQ(recorder.ended, twice);
    EXPECT_EQ(recorder.changed, twice);
}

TEST(SavedState, RootNameIsMatchedWithoutRegardToCase)
{
    MoonsiftAudioProcessor processor;
    const auto blob =
        blobWithText("<moonsiftsettingsstate><PARAM id=\"delay\" value=\"1.5\"/></moonsiftsettingsstate>");
    processor.setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_FLOAT_EQ(valueOf(processor, "delay"), 1.5f);
}

TEST(SavedState, LengthLongerThanTheDataIsCutToTheData)
{
    MoonsiftAudioProcessor processor;
    const std::string text =
        "<MoonsiftSettingsState><PARAM id=\"mix\" value=\"0.25\"/></MoonsiftSettingsState>";
    auto blob = blobWithText(text, 1 << 30);
    blob.setSize(blob.getSize() - 1); // no trailing zero either
    processor.setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_FLOAT_EQ(valueOf(processor, "mix"), 0.25f);
}

TEST(SavedState, ParamWithoutValueTakesTheDefaultAndMissingParamsKeepTheirs)
{
    MoonsiftAudioProcessor processor;
    setPlain(processor, "feedback", 0.2f);
    setPlain(processor, "lfo", 0.1f);
    const auto blob = blobWithText("<MoonsiftSettingsState><PARAM id=\"feedback\"/></MoonsiftSettingsState>");
    processor.setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_FLOAT_EQ(valueOf(processor, "feedback"), 0.7f);
    EXPECT_FLOAT_EQ(valueOf(processor, "lfo"), 0.1f);
}

struct MalformedBlob
{
    const char* what;
    juce::MemoryBlock bytes;
};

std::vector<MalformedBlob> malformedBlobs()
{
    const std::string valid =
        "<MoonsiftSettingsState><PARAM id=\"delay\" value=\"1.9\"/></MoonsiftSettingsState>";
    auto wrongMagic = blobWithText(valid);
    static_cast<char*>(wrongMagic.getData())[0] = 'X';
    auto eightBytes = blobWithText(valid);
    eightBytes.setSize(8);

    return {
        {"empty", {}},
        {"eight bytes", eightBytes},
        {"wrong magic", wrongMagic},
        {"zero length", blobWithText(valid, 0)},
        {"negative length", blobWithText(valid, -5)},
        {"truncated XML", blobWithText(valid.substr(0, 30))},
        {"not XML", blobWithText("this is not xml at all")},
        {"invalid UTF-8",
         blobWithText("<MoonsiftSettingsState><PARAM id=\"delay\" value=\"1.9\" x=\"\xff\xfe\"/>"
                      "</MoonsiftSettingsState>")},
        {"another root", blobWithText("<OtherPlugin><PARAM id=\"delay\" value=\"1.9\"/></OtherPlugin>")},
    };
}

TEST(SavedState, MalformedBlobsChangeNothing)
{
    for (const auto& blob : malformedBlobs())
    {
        SCOPED_TRACE(blob.what);
        MoonsiftAudioProcessor processor;
        const auto before = saveState(processor);
        processor.setStateInformation(blob.bytes.getData(), (int)blob.bytes.getSize());
        EXPECT_FLOAT_EQ(valueOf(processor, "delay"), 0.6f);
        EXPECT_EQ(saveState(processor), before);
    }
}

TEST(SavedState, JunkValuesLeaveEveryParameterInsideItsRange)
{
    MoonsiftAudioProcessor processor;
    const auto blob = blobWithText("<MoonsiftSettingsState>"
                                   "<PARAM id=\"delay\" value=\"banana\"/>"
                                   "<PARAM id=\"mix\" value=\"1e39\"/>"
                                   "<PARAM id=\"balance\" value=\"-1e39\"/>"
                                   "<PARAM id=\"pitchLeft\" value=\"nan\"/>"
                                   "<PARAM id=\"presets\" value=\"99999\"/>"
                                   "<PARAM id=\"nonsense\" value=\"3\"/>"
                                   "</MoonsiftSettingsState>");
    processor.setStateInformation(blob.getData(), (int)blob.getSize());
    processor.prepareToPlay(48000.0, 64);

    for (auto* hostParameter : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(hostParameter);
        const auto& range = parameter->getNormalisableRange();
        const auto value = parameter->convertFrom0to1(parameter->getValue());
        EXPECT_GE(value, range.start) << parameter->getParameterID();
        EXPECT_LE(value, range.end) << parameter->getParameterID();
    }
    EXPECT_GE(processor.editorConnection().currentPreset(), 0);
    EXPECT_LE(processor.editorConnection().currentPreset(), 9);

    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}
} // namespace
