#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// LV2 bundles as JUCE's LV2 host sees them. That host reads every bundle in its own folders (~/.lv2 and
// the system's) when it starts, whatever LV2_PATH says, and lilv keeps the first bundle it reads for a URI:
// a bundle elsewhere, or later on that path, is silently ignored when an installed copy has its URI.
namespace Lv2Bundles
{
// The URI that the bundle's manifest.ttl gives its plug-in, or empty.
juce::String pluginUriOf(const juce::File& bundle);

// The bundle's plug-in, found by that URI. Fails, saying why in a phrase that follows the bundle's name,
// when the manifest names no plug-in, when JUCE's host would load another bundle of that URI instead, or
// when it finds none.
juce::Result describe(juce::LV2PluginFormat& format, const juce::File& bundle,
                      juce::PluginDescription& description);
} // namespace Lv2Bundles
