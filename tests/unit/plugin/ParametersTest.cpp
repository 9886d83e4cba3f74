#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float interval;
    float defaultValue;
    const char* defaultText;
    int steps; // 0: continuous
};

// Written out independently of the plug-in's own table: this is what a host must see.
const ExpectedParameter expectedParameters[] = {
    {"balance", "Balance", 0.3f, 0.7f, 0.01f, 0.5f, "0.50", 0},
    {"delay", "Delay", 0.4f, 2.0f, 0.01f, 0.6f, "0.60", 0},
    {"feedback", "Feedback", 0.0f, 0.9f, 0.01f, 0.7f, "0.70", 0},
    {"lfo", "Lfo", 0.0f, 1.0f, 0.01f, 0.8f, "0.80", 0},
    {"frequency", "Frequency", 0.0f, 5.0f, 0.01f, 2.0f, "2.00", 0},
    {"mix", "Mix", 0.0f, 1.0f, 0.01f, 0.5f, "0.50", 0},
    {"pitchLeft", "PitchLeft", -12.0f, 12.0f, 1.0f, 7.0f, "7", 25},
    {"pitchRight", "PitchRight", -12.0f, 12.0f, 1.0f, 7.0f, "7", 25},
    {"bypass", "Bypass", 0.0f, 1.0f, 1.0f, 0.0f, "0", 2},
    {"showKnobs", "ShowKnobs", 0.0f, 1.0f, 1.0f, 0.0f, "0", 2},
    {"presets", "Presets", 1.0f, 10.0f, 1.0f, 1.0f, "1", 10},
};

TEST(Parameters, HostSeesElevenParametersInOrderWithTheirRangesAndDefaults)
{
    MoonsiftAudioProcessor processor;
    const auto& hostParameters = processor.getParameters();
    ASSERT_EQ(hostParameters.size(), 11);

    for (int index = 0; index < 11; ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE(expected.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(hostParameters[index]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getParameterID(), expected.id);
        EXPECT_EQ(parameter->getName(100), expected.name);
        EXPECT_EQ(parameter->getLabel(), "");
        EXPECT_TRUE(parameter->isAutomatable());
        EXPECT_FALSE(parameter->isMetaParameter());
        EXPECT_EQ(parameter->getVersionHint(), 0);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, expected.minimum);
        EXPECT_FLOAT_EQ(range.end, expected.maximum);
        EXPECT_FLOAT_EQ(range.interval, expected.interval);
        EXPECT_FLOAT_EQ(range.skew, 1.0f);

        EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue(expected.id)->load(),
                        expected.defaultValue);
        EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getDefaultValue()), expected.defaultValue);
        EXPECT_EQ(parameter->getCurrentValueAsText(), expected.defaultText);
    }
}

TEST(Parameters, IntegerParametersAndSwitchesTellTheHostTheirSteps)
{
    MoonsiftAudioProcessor processor;
    const auto& hostParameters = processor.getParameters();
    for (int index = 0; index < 11; ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE(expected.id);
        const auto* parameter = hostParameters[index];
        EXPECT_EQ(parameter->isDiscrete(), expected.steps > 0);
        EXPECT_EQ(parameter->isBoolean(), expected.steps == 2);
        if (expected.steps > 0)
        {
            EXPECT_EQ(parameter->getNumSteps(), expected.steps);
        }
    }
}

// JUCE's LV2 description would list a discrete parameter's choices at the wrong values.
TEST(Parameters, AnLv2InstanceKeepsItsIntegerParametersUnstepped)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    MoonsiftAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ(processor.wrapperType, juce::AudioProcessor::wrapperType_LV2);
    for (const auto* parameter : processor.getParameters())
    {
        EXPECT_FALSE(parameter->isDiscrete()) << parameter->getName(100);
        EXPECT_FALSE(parameter->isBoolean()) << parameter->getName(100);
    }
    EXPECT_EQ(processor.getParameters()[6]->getNumSteps(), 25);
}

TEST(Parameters, FloatValuesSnapToTheirStepAndIntegersStayWhole)
{
    MoonsiftAudioProcessor processor;
    auto* balance = processor.parameters.getParameter("balance");
    balance->setValueNotifyingHost(0.0f);
    EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue("balance")->load(), 0.3f);
    balance->setValueNotifyingHost(1.0f);
    EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue("balance")->load(), 0.7f);
    balance->setValueNotifyingHost(0.5126f); // 0.50504 in plain units: between two steps
    EXPECT_NEAR(processor.parameters.getRawParameterValue("balance")->load(), 0.51f, 1e-6);

    auto* pitch = processor.parameters.getParameter("pitchLeft");
    pitch->setValueNotifyingHost(0.51f); // 0.24 semitones
    EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue("pitchLeft")->load(), 0.0f);
    EXPECT_EQ(pitch->getCurrentValueAsText(), "0");
}

TEST(Parameters, ValueTextRoundTripsForEveryParameter)
{
    MoonsiftAudioProcessor processor;
    for (auto* hostParameter : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(hostParameter);
        SCOPED_TRACE(parameter->getParameterID().toStdString());
        for (const auto normalised : {0.0f, 0.25f, 0.5f, 1.0f})
        {
            const auto snapped = parameter->convertTo0to1(parameter->convertFrom0to1(normalised));
            const auto text = parameter->getText(snapped, 100);
            EXPECT_NEAR(parameter->getValueForText(text), snapped, 1e-5f) << text;
        }
    }
}
} // namespace
