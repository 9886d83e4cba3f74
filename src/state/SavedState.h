#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace SavedState
{
// The XML inside a state blob (magic 0x21324356, the text's length, the UTF-8 text, a zero byte), or null
// for anything that is not such a blob. Reads only the given bytes.
std::unique_ptr<juce::XmlElement> readBlob(const void* data, int sizeInBytes);
} // namespace SavedState
