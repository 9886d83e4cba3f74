#pragma once

#include "KnobTable.h"
#include "Readouts.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <string>

// How the editor turns the readouts' numbers into the labels it draws: the text each number is written as,
// which characters of it a label keeps, the words and prefixes it adds, and where each label sits.
namespace ReadoutText
{
// Six digits after the point, as printf's "%f" writes them: 0.5 is "0.500000", -12 is "-12.000000".
std::string numberText(float value);

// "BPM: " and the tempo, or "BPM: " alone while there is none.
std::string tempoLabel(std::optional<int> tempo);

struct KnobLabel
{
    std::string text;
    juce::Rectangle<float> area;
};

// The eight labels under the knobs, in the knob table's order. The balance shows the stereo position its
// text's first four characters name ("SPACE" for none of the nine), a pitch its whole semitones ("7.000000"
// as 7, "-5.000000" as -5), every other value its first four characters.
std::array<KnobLabel, knobTable.size()> knobLabels(const Readouts& readouts);
} // namespace ReadoutText
