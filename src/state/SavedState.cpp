#include "SavedState.h"

#include "StrictUtf8.h"
#include "XmlParserHazards.h"

#include <cmath>

namespace
{
constexpr juce::uint32 blobMagic = 0x21324356;
constexpr int headerSize = 8;

// XML allows an attribute only once per element. JUCE's parser keeps every copy, and the tree built from them
// binds a parameter by the first "id" while writing back the last, so such a document would not restore
// what it says.
bool repeatsAnAttribute(const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add(element.getAttributeName(i));
    names.sort(false);
    for (int i = 1; i < names.size(); ++i)
        if (names[i] == names[i - 1])
            return true;

    for (const auto* child : element.getChildIterator())
        if (repeatsAnAttribute(*child))
            return true;
    return false;
}

// A float parameter would take "nan" as it is and show it to the host; without the value it takes its
// default, as a parameter saved without one does. The parameters bind to any child by its "id".
void dropValuesThatAreNotNumbers(juce::XmlElement& state)
{
    for (auto* child : state.getChildIterator())
        if (child->hasAttribute("value") && std::isnan(child->getStringAttribute("value").getDoubleValue()))
            child->removeAttribute("value");
}
} // namespace

std::unique_ptr<juce::XmlElement> SavedState::readBlob(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize || juce::ByteOrder::littleEndianInt(data) != blobMagic)
        return {};

    const auto length = (int)juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*>(data) + headerSize;
    const auto textSize = juce::jmin(sizeInBytes - headerSize, length);

    // Text that is not UTF-8 was never written by this plug-in; decoding it would only be a guess.
    if (!isStrictUtf8(text, textSize))
        return {};

    const auto document = juce::String::fromUTF8(text, textSize);
    if (hasXmlParserHazard(document))
        return {};

    auto xml = juce::parseXML(document);
    if (xml == nullptr || repeatsAnAttribute(*xml))
        return {};
    dropValuesThatAreNotNumbers(*xml);
    return xml;
}
