#pragma once

#include "dsp/BlockParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The eleven host parameters: their IDs, the table they are built from, and the layout made from it.
namespace ParameterIds
{
inline constexpr const char* balance = "balance";
inline constexpr const char* delay = "delay";
inline constexpr const char* feedback = "feedback";
inline constexpr const char* lfo = "lfo";
inline constexpr const char* frequency = "frequency";
inline constexpr const char* mix = "mix";
inline constexpr const char* pitchLeft = "pitchLeft";
inline constexpr const char* pitchRight = "pitchRight";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* showKnobs = "showKnobs";
inline constexpr const char* presets = "presets";
} // namespace ParameterIds

struct ParameterSpec
{
    const char* id;
    const char* name;
    bool isInteger;
    float minimum;
    float maximum;
    float defaultValue;
};

// In host order: the index here is the host's parameter index.
inline constexpr std::array<ParameterSpec, 11> parameterTable{{
    {ParameterIds::balance, "Balance", false, 0.3f, 0.7f, 0.5f},
    {ParameterIds::delay, "Delay", false, 0.4f, 2.0f, 0.6f},
    {ParameterIds::feedback, "Feedback", false, 0.0f, 0.9f, 0.7f},
    {ParameterIds::lfo, "Lfo", false, 0.0f, 1.0f, 0.8f},
    {ParameterIds::frequency, "Frequency", false, 0.0f, 5.0f, 2.0f},
    {ParameterIds::mix, "Mix", false, 0.0f, 1.0f, 0.5f},
    {ParameterIds::pitchLeft, "PitchLeft", true, -12.0f, 12.0f, 7.0f},
    {ParameterIds::pitchRight, "PitchRight", true, -12.0f, 12.0f, 7.0f},
    {ParameterIds::bypass, "Bypass", true, 0.0f, 1.0f, 0.0f},
    {ParameterIds::showKnobs, "ShowKnobs", true, 0.0f, 1.0f, 0.0f},
    {ParameterIds::presets, "Presets", true, 1.0f, 10.0f, 1.0f},
}};

// The state tree's type, and the root element name of the saved XML.
inline constexpr const char* parameterStateType = "MoonsiftSettingsState";

// reportSteps: whether the integer parameters tell the host through the framework that they move in whole
// steps (see SteppedParameter for the format that is told in its description instead).
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout(bool reportSteps);

// The delay loop's parameters for a block, each taken by its ID from plainValue (a parameter's value in its
// own units), wherever the caller keeps them.
template <typename PlainValue> BlockParameters readBlockParameters(PlainValue&& plainValue)
{
    BlockParameters p;
    p.balance = plainValue(ParameterIds::balance);
    p.delay = plainValue(ParameterIds::delay);
    p.feedback = plainValue(ParameterIds::feedback);
    p.mix = plainValue(ParameterIds::mix);
    p.lfo = plainValue(ParameterIds::lfo);
    p.frequency = plainValue(ParameterIds::frequency);
    return p;
}
