/*
 * Turns a set of readouts into label text by writing each number with six decimals and then
 * cutting or matching that string. knobLabels walks the knob table, and each knob's style picks
 * the path its text takes.
 */
#include "ReadoutText.h"

std::string ReadoutText::numberText(float value)
{
    return std::to_string(value);
}

namespace
{
std::string leadingCharacters(const std::string& text, std::size_t count)
{
    return text.substr(0, count);
}

std::string balanceWord(const std::string& balanceText)
{
    struct Position
    {
        const char* leadingText;
        const char* word;
    };
    static constexpr std::array<Position, 9> positions{{
        {"0.10", "LEFT 4"},
        {"0.20", "LEFT 3"},
        {"0.30", "LEFT 2"},
        {"0.40", "LEFT 1"},
        {"0.50", "CENTRE"},
        {"0.60", "RIGHT 1"},
        {"0.70", "RIGHT 2"},
        {"0.80", "RIGHT 3"},
        {"0.90", "RIGHT 4"},
    }};

    // An exact match on the text, not on the number: a balance between two positions has no word.
    const auto leading = leadingCharacters(balanceText, 4);
    // The float 0.7f lies slightly below 0.7, but six-decimal rounding writes "0.700000", so its
    // first four characters still match "0.70"; 0.55 gives "0.55" and falls through to "SPACE".
    for (const auto& position : positions)
        if (leading == position.leadingText)
            return position.word;
    return "SPACE";
}

// Three characters hold the longest whole value, "-12". "7.0" loses its ".0", and "12." or "-5."
// loses its point; a fraction such as "7.5" stays as it is.
std::string trimmedPitch(const std::string& pitchText)
{
    const auto text = leadingCharacters(pitchText, 3);
    if (text.size() == 3 && text.compare(1, 2, ".0") == 0)
        return text.substr(0, 1);
    if (text.size() == 3 && text[2] == '.')
        return text.substr(0, 2);
    return text;
}

std::string knobLabel(const KnobDescription& knob, float value)
{
    const auto text = ReadoutText::numberText(value);
    switch (knob.readoutStyle)
    {
        case ReadoutStyle::balanceWord:
            return balanceWord(text);
        case ReadoutStyle::pitch:
            return knob.readoutPrefix + trimmedPitch(text);
        case ReadoutStyle::value:
            break;
    }
    // Cuts without rounding: 0.999 is written "0.999000" and shows as "0.99".
    return knob.readoutPrefix + leadingCharacters(text, 4);
}
} // namespace

namespace ReadoutText
{
std::string tempoLabel(std::optional<int> tempo)
{
    return tempo.has_value() ? "BPM: " + std::to_string(*tempo) : "BPM: ";
}

std::array<KnobLabel, knobTable.size()> knobLabels(const Readouts& readouts)
{
    std::array<KnobLabel, knobTable.size()> labels;
    for (size_t index = 0; index < knobTable.size(); ++index)
    {
        const auto& knob = knobTable[index];
        labels[index] = {knobLabel(knob, readouts.*knob.readout), knob.readoutArea};
    }
    return labels;
}
} // namespace ReadoutText
