#pragma once

#include "Parameters.h"
#include "Readouts.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// How a readout's number becomes the text under its knob.
enum class ReadoutStyle
{
    balanceWord, // the stereo position's word, no prefix
    value,       // the prefix and the first four characters of the number's text
    pitch,       // the prefix and the whole semitones
};

struct KnobDescription
{
    const char* parameterId;
    juce::Rectangle<int> bounds;

    // The knob's own range, which replaces the parameter's once the attachment has set the knob.
    double minimum;
    double maximum;
    double interval;

    float Readouts::*readout;
    ReadoutStyle readoutStyle;
    const char* readoutPrefix;
    juce::Rectangle<float> readoutArea;
};

// The eight knobs in the order they are built and stacked. LFO's and MIX's readouts sit one pixel left of
// the ones above them; that is the window's layout, not a slip.
inline const std::array<KnobDescription, 8> knobTable{{
    {ParameterIds::balance,
     {45, 200, 64, 64},
     0.1,
     0.9,
     0.1,
     &Readouts::balance,
     ReadoutStyle::balanceWord,
     "",
     {37.0f, 250.0f, 80.0f, 30.0f}},
    {ParameterIds::delay,
     {522, 120, 64, 64},
     0.1,
     2.0,
     0.05,
     &Readouts::delay,
     ReadoutStyle::value,
     "DELAY: ",
     {515.0f, 170.0f, 80.0f, 30.0f}},
    {ParameterIds::feedback,
     {617, 120, 64, 64},
     0.1,
     0.9,
     0.01,
     &Readouts::feedback,
     ReadoutStyle::value,
     "FEEDBACK: ",
     {611.0f, 170.0f, 80.0f, 30.0f}},
    {ParameterIds::lfo,
     {522, 200, 64, 64},
     0.1,
     1.0,
     0.01,
     &Readouts::lfo,
     ReadoutStyle::value,
     "LFO: ",
     {514.0f, 250.0f, 80.0f, 30.0f}},
    {ParameterIds::frequency,
     {617, 200, 64, 64},
     0.1,
     5.0,
     0.01,
     &Readouts::frequency,
     ReadoutStyle::value,
     "FREQUENCY: ",
     {611.0f, 250.0f, 80.0f, 30.0f}},
    {ParameterIds::mix,
     {140, 200, 64, 64},
     0.1,
     1.0,
     0.01,
     &Readouts::mix,
     ReadoutStyle::value,
     "MIX: ",
     {132.0f, 250.0f, 80.0f, 30.0f}},
    {ParameterIds::pitchLeft,
     {45, 120, 64, 64},
     -12.0,
     12.0,
     1.0,
     &Readouts::pitchLeft,
     ReadoutStyle::pitch,
     "PITCH L: ",
     {37.0f, 170.0f, 80.0f, 30.0f}},
    {ParameterIds::pitchRight,
     {140, 120, 64, 64},
     -12.0,
     12.0,
     1.0,
     &Readouts::pitchRight,
     ReadoutStyle::pitch,
     "PITCH R: ",
     {133.0f, 170.0f, 80.0f, 30.0f}},
}};
