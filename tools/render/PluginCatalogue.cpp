/*
 * Searches the plug-in's preset and parameter tables from front to back and turns their entries
 * into text for messages. The lookups return pointers into those tables, so a caller must not free
 * them, and must expect null when nothing matches.
 */
#include "PluginCatalogue.h"

namespace PluginCatalogue
{
const Preset* findPreset(const juce::String& name)
{
    // Spaces around the typed name are dropped here, while findParameter() compares the ID exactly
    // as it is given, apart from case.
    for (const auto& preset : presetTable)
        if (name.trim().equalsIgnoreCase(preset.name))
            return &preset;
    return nullptr;
}

juce::String presetNameList()
{
    juce::StringArray names;
    for (const auto& preset : presetTable)
        names.add(preset.name);
    return names.joinIntoString(", ");
}

const ParameterSpec* findParameter(const juce::String& id)
{
    for (const auto& spec : parameterTable)
        if (id.equalsIgnoreCase(spec.id))
            return &spec;
    return nullptr;
}

juce::String parameterIdList()
{
    juce::StringArray ids;
    for (const auto& spec : parameterTable)
        ids.add(spec.id);
    return ids.joinIntoString(", ");
}

juce::String unitOf(const ParameterSpec& spec)
{
    const juce::String id(spec.id);
    if (id == ParameterIds::delay)
        return "seconds";
    if (id == ParameterIds::frequency)
        return "Hz";
    if (id == ParameterIds::pitchLeft || id == ParameterIds::pitchRight)
        return "semitones";
    return {};
}

juce::String rangeText(const ParameterSpec& spec)
{
    const auto unit = unitOf(spec);
    // The space belongs to the unit, so a parameter without one gives "0 to 0.9" with nothing
    // trailing.
    return juce::String(spec.minimum) + " to " + juce::String(spec.maximum) +
           (unit.isEmpty() ? "" : " " + unit);
}
} // namespace PluginCatalogue
