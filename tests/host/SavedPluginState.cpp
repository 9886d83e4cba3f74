#include "SavedPluginState.h"

#include <cstring>

namespace
{
const juce::String lv2StateKey = ":StateString> \"";

// Where the host keeps the plug-in's state as text, and a way to put changed text back.
struct EncodedState
{
    juce::String text;
    std::function<juce::MemoryBlock(const juce::String&)> replacedBy;
};

std::optional<EncodedState> findEncodedState(const juce::MemoryBlock& hostState, bool isVst3)
{
    if (isVst3)
    {
        auto document = std::shared_ptr<juce::XmlElement>(
            juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize()));
        auto* component = document != nullptr ? document->getChildByName("IComponent") : nullptr;
        if (component == nullptr)
            return std::nullopt;
        return EncodedState{component->getAllSubText(), [document, component](const juce::String& text)
                            {
                                component->deleteAllTextElements();
                                component->addTextElement(text);
                                juce::MemoryBlock changed;
                                juce::AudioProcessor::copyXmlToBinary(*document, changed);
                                return changed;
                            }};
    }

    const auto turtle = hostState.toString();
    const auto start = turtle.indexOf(lv2StateKey);
    if (start < 0)
        return std::nullopt;
    const auto textStart = start + lv2StateKey.length();
    const auto textEnd = turtle.indexOfChar(textStart, '"');
    if (textEnd < 0)
        return std::nullopt;
    return EncodedState{turtle.substring(textStart, textEnd),
                        [turtle, textStart, textEnd](const juce::String& text)
                        {
                            const auto changed = turtle.replaceSection(textStart, textEnd - textStart, text);
                            return juce::MemoryBlock(changed.toRawUTF8(), changed.getNumBytesAsUTF8());
                        }};
}

// The plug-in's blob opens the decoded bytes: magic, length, text and its zero. What follows is the
// client's.
size_t blobSize(const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() < 9)
        return 0;
    std::int32_t length = 0;
    std::memcpy(&length, static_cast<const char*>(bytes.getData()) + 4, 4);
    return juce::jmin(bytes.getSize(), (size_t)length + 9);
}
} // namespace

namespace SavedPluginState
{
std::unique_ptr<juce::XmlElement> read(const juce::MemoryBlock& hostState, bool isVst3)
{
    const auto encoded = findEncodedState(hostState, isVst3);
    if (!encoded.has_value())
        return nullptr;
    juce::MemoryBlock bytes;
    if (!bytes.fromBase64Encoding(encoded->text))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary(bytes.getData(), (int)blobSize(bytes));
}

juce::MemoryBlock edited(const juce::MemoryBlock& hostState, bool isVst3,
                         const std::function<void(juce::XmlElement&)>& edit)
{
    const auto encoded = findEncodedState(hostState, isVst3);
    juce::MemoryBlock bytes;
    if (!encoded.has_value() || !bytes.fromBase64Encoding(encoded->text))
        return {};
    const auto size = blobSize(bytes);
    const auto document = juce::AudioProcessor::getXmlFromBinary(bytes.getData(), (int)size);
    if (document == nullptr)
        return {};
    edit(*document);

    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary(*document, changed);
    changed.append(static_cast<const char*>(bytes.getData()) + size, bytes.getSize() - size);
    return encoded->replacedBy(changed.toBase64Encoding());
}

double valueOf(const juce::XmlElement& document, const char* parameterId)
{
    const auto* param = document.getChildByAttribute("id", parameterId);
    return param != nullptr ? param->getDoubleAttribute("value", -1.0e9) : -1.0e9;
}

void setValue(juce::XmlElement& document, const char* parameterId, double value)
{
    if (auto* param = document.getChildByAttribute("id", parameterId))
        param->setAttribute("value", value);
}
} // namespace SavedPluginState
