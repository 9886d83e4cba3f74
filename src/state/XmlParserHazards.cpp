#include "XmlParserHazards.h"

namespace
{
bool hasInstructionAfterDeclaration(const juce::String& text)
{
    const auto body = text.trimStart();
    const auto declarationEnd = body.startsWith("<?xml") ? body.indexOf("?>") : 0;
    return declarationEnd < 0 || body.indexOf(declarationEnd, "<?") >= 0;
}

bool isNameStart(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetter(c) || c == '_' || c == ':';
}

bool isNameCharacter(juce::juce_wchar c)
{
    return isNameStart(c) || juce::CharacterFunctions::isDigit(c) || c == '.' || c == '-';
}

// Every "&" must begin a reference that ends in ";": "&name;", "&#digits;" or "&#xhexdigits;".
bool hasMalformedReference(const juce::String& text)
{
    for (auto start = text.indexOfChar('&'); start >= 0; start = text.indexOfChar(start + 1, '&'))
    {
        auto position = text.getCharPointer() + start + 1;
        int length = 0;
        if (*position == '#')
        {
            ++position;
            const bool hexadecimal = *position == 'x' || *position == 'X';
            if (hexadecimal)
                ++position;
            while (hexadecimal ? juce::CharacterFunctions::getHexDigitValue(*position) >= 0
                               : juce::CharacterFunctions::isDigit(*position))
            {
                ++position;
                ++length;
            }
        }
        else if (isNameStart(*position))
        {
            while (isNameCharacter(*position))
            {
                ++position;
                ++length;
            }
        }
        if (length == 0 || *position != ';')
            return true;
    }
    return false;
}
} // namespace

bool hasXmlParserHazard(const juce::String& text)
{
    return hasInstructionAfterDeclaration(text) || hasMalformedReference(text);
}
