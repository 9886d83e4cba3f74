#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The plug-in's own saved state as it lies inside a host's saved state of the instance: JUCE's VST3 host
// keeps it in the component state of its XML document (followed by the VST3 client's private data), JUCE's
// LV2 host in the state string of its Turtle document. Both carry it in JUCE's base-64 text.
namespace SavedPluginState
{
// The plug-in's document, or null when the host's state holds none.
std::unique_ptr<juce::XmlElement> read(const juce::MemoryBlock& hostState, bool isVst3);

// The host's state with the plug-in's document changed by edit; empty when it holds none.
juce::MemoryBlock edited(const juce::MemoryBlock& hostState, bool isVst3,
                         const std::function<void(juce::XmlElement&)>& edit);

// A parameter's saved value in the plug-in's document, in its own units.
double valueOf(const juce::XmlElement& document, const char* parameterId);
void setValue(juce::XmlElement& document, const char* parameterId, double value);
} // namespace SavedPluginState
