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

// The first count characters of text, or all of it when it is shorter.
std::string leadingCharacters(const std::string& text, std::size_t count);

// The stereo position named by the first four characters of the balance text; "SPACE" for any
// text that names none of the nine positions.
std::string balanceWord(const std::string& balanceText);

// A pitch text cut to its whole semitones: "7.000000" shows as "7", "-5.000000" as "-5".
std::string trimmedPitch(const std::string& pitchText);

// "BPM: " and the tempo, or "BPM: " alone while there is none.
std::string tempoLabel(std::optional<int> tempo);

// The label under one knob for its readout's number.
std::string knobLabel(const KnobDescription& knob, float value);

struct KnobLabel
{
    std::string text;
    juce::Rectangle<float> area;
};

// The eight labels under the knobs, in the knob table's order.
std::array<KnobLabel, 8> knobLabels(const Readouts& readouts);
} // namespace ReadoutText
