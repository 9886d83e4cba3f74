#pragma once

#include "Readouts.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <string>

// How the editor turns the processor's readout texts into the labels it draws: which characters of
// each text it keeps, the words and prefixes it adds, and where each label sits in the window.
namespace ReadoutText
{
// The first count characters of text, or all of it when it is shorter.
std::string leadingCharacters(const std::string& text, std::size_t count);

// The stereo position named by the first four characters of the balance text; "SPACE" for any
// text that names none of the nine positions.
std::string balanceWord(const std::string& balanceText);

// A pitch readout cut to its whole semitones: "7.000000" shows as "7", "-5.000000" as "-5".
std::string trimmedPitch(const std::string& pitchText);

std::string tempoLabel(const std::string& bpmText);

struct KnobLabel
{
    std::string text;
    juce::Rectangle<float> area;
};

// The eight labels under the knobs, in the order they are drawn.
std::array<KnobLabel, 8> knobLabels(const Readouts& readouts);
} // namespace ReadoutText
