#pragma once

#include "Parameters.h"

#include <array>

// The nine built-in presets, shared by the editor's preset box and the command-line renderer.
struct Preset
{
    int id; // the preset box's item id
    const char* name;
    float pitchLeft;
    float pitchRight;
    float balance;
    float mix;
    float delay;
    float feedback;
    float lfo;
    float frequency;
};

inline constexpr std::array<Preset, 9> presetTable{{
    {1, "Default", 7, 12, 0.5f, 0.5f, 0.6f, 0.7f, 0.8f, 2.0f},
    {2, "Sparkle", 12, 0, 0.5f, 0.8f, 0.6f, 0.9f, 0.3f, 1.0f},
    {3, "Octaver", -12, -12, 0.5f, 0.5f, 0.4f, 0.1f, 0.1f, 0.1f},
    {4, "Lucky Sevens", 7, 7, 0.4f, 0.6f, 1.0f, 0.9f, 0.8f, 5.0f},
    {5, "Fallen", -7, 5, 0.5f, 0.6f, 1.0f, 0.9f, 0.6f, 0.9f},
    {6, "Karma", 0, 0, 0.5f, 0.5f, 0.6f, 0.7f, 0.8f, 2.0f},
    {7, "Nephilim", -12, 7, 0.5f, 0.4f, 0.4f, 0.1f, 0.8f, 2.0f},
    {8, "Ashes to Ashes", -5, 7, 0.6f, 0.7f, 0.4f, 0.3f, 0.8f, 3.0f},
    {9, "Heaven & Hell", 12, 7, 0.5f, 0.4f, 0.4f, 0.7f, 0.8f, 2.0f},
}};

struct PresetValue
{
    const char* parameterId;
    float value;
};

// The preset's eight values, each with the parameter it sets, in the table's column order: everything that
// applies a preset walks this, so a column cannot be forgotten in one of them.
constexpr std::array<PresetValue, 8> presetValues(const Preset& preset)
{
    return {{
        {ParameterIds::pitchLeft, preset.pitchLeft},
        {ParameterIds::pitchRight, preset.pitchRight},
        {ParameterIds::balance, preset.balance},
        {ParameterIds::mix, preset.mix},
        {ParameterIds::delay, preset.delay},
        {ParameterIds::feedback, preset.feedback},
        {ParameterIds::lfo, preset.lfo},
        {ParameterIds::frequency, preset.frequency},
    }};
}
