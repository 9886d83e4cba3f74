#include "SavedState.h"

namespace
{
constexpr juce::uint32 blobMagic = 0x21324356;
constexpr int headerSize = 8;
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
    if (!juce::CharPointer_UTF8::isValidString(text, textSize))
        return {};

    return juce::parseXML(juce::String::fromUTF8(text, textSize));
}
