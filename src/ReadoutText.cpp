#include "ReadoutText.h"

namespace ReadoutText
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
    for (const auto& position : positions)
        if (leading == position.leadingText)
            return position.word;
    return "SPACE";
}

std::string trimmedPitch(const std::string& pitchText)
{
    const auto text = leadingCharacters(pitchText, 3);
    if (text.size() == 3 && text.compare(1, 2, ".0") == 0)
        return text.substr(0, 1);
    if (text.size() == 3 && text[2] == '.')
        return text.substr(0, 2);
    return text;
}

std::string tempoLabel(const std::string& bpmText)
{
    return "BPM: " + bpmText;
}

std::array<KnobLabel, 8> knobLabels(const Readouts& readouts)
{
    const auto value = [](const char* prefix, const std::string& text)
    { return prefix + leadingCharacters(text, 4); };
    const auto pitch = [](const char* prefix, const std::string& text)
    { return prefix + trimmedPitch(text); };

    // LFO and MIX sit one pixel left of the labels above them; that is the window's layout, not a slip.
    return {{
        {balanceWord(readouts.balanceText), {37.0f, 250.0f, 80.0f, 30.0f}},
        {value("DELAY: ", readouts.delayText), {515.0f, 170.0f, 80.0f, 30.0f}},
        {value("FEEDBACK: ", readouts.feedbackText), {611.0f, 170.0f, 80.0f, 30.0f}},
        {pitch("PITCH L: ", readouts.pitchLeftText), {37.0f, 170.0f, 80.0f, 30.0f}},
        {pitch("PITCH R: ", readouts.pitchRightText), {133.0f, 170.0f, 80.0f, 30.0f}},
        {value("LFO: ", readouts.lfoText), {514.0f, 250.0f, 80.0f, 30.0f}},
        {value("FREQUENCY: ", readouts.frequencyText), {611.0f, 250.0f, 80.0f, 30.0f}},
        {value("MIX: ", readouts.mixText), {132.0f, 250.0f, 80.0f, 30.0f}},
    }};
}
} // namespace ReadoutText
