/*
 * Screens text before parsing with two plain substring scans that know nothing of XML structure,
 * so a match inside a comment or CDATA section counts too.
 */
#include "XmlParserHazards.h"

namespace
{
bool hasInstructionAfterDeclaration(const juce::String& text)
{
    const auto body = text.trimStart();
    // An opening "<?xml" with no "?>" gives -1, which is reported as a hazard; without a
    // declaration the search starts at 0.
    const auto declarationEnd = body.startsWith("<?xml") ? body.indexOf("?>") : 0;
    return declarationEnd < 0 || body.indexOf(declarationEnd, "<?") >= 0;
}

// "&#" must be followed by decimal digits, or by "x" and hexadecimal digits, and then by ";".
bool hasUnfinishedCharacterReference(const juce::String& text)
{
    for (auto start = text.indexOf("&#"); start >= 0; start = text.indexOf(start + 2, "&#"))
    {
        auto position = text.getCharPointer() + start + 2;
        const bool hexadecimal = *position == 'x' || *position == 'X';
        if (hexadecimal)
            ++position;

        int digits = 0;
        while (hexadecimal ? juce::CharacterFunctions::getHexDigitValue(*position) >= 0
                           : juce::CharacterFunctions::isDigit(*position))
        {
            ++position;
            ++digits;
        }
        // "&#x41;" passes with two digits, while "&#;" and "&#x4" at the text's end are caught
        // here.
        if (digits == 0 || *position != ';')
            return true;
    }
    return false;
}
} // namespace

bool hasXmlParserHazard(const juce::String& text)
{
    return hasInstructionAfterDeclaration(text) || hasUnfinishedCharacterReference(text);
}
