/*
 * Connects the names and values a user types to the parameters a hosted plug-in exposes. The
 * constructor builds the list of targets once and decides whether the plug-in is Moonsift, and
 * that decision steers the rest. apply() sends preset and command-line values through set(), which
 * looks up the target, checks the text and hands a 0-to-1 value to setNormalised(). That also
 * records the value, so reapply() can repeat the whole sequence after preparation.
 */
#include "PluginSettings.h"

#include "PluginCatalogue.h"

#include <cmath>

namespace
{
// Accepts the text only if strtod consumes all of it: "0.8" passes, while "0.8x" and an empty text
// fail. strtod also reads "inf" and "nan", and returns infinity for something like 1e999, so
// isfinite() turns those away. value is overwritten even when the answer is false.
bool parseNumber(const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != start && *end == '\0' && std::isfinite(value);
}
} // namespace

PluginSettings::PluginSettings(juce::AudioPluginInstance& pluginToSet) : plugin(pluginToSet)
{
    // A VST3 wrapper adds a bypass switch of its own, also called "Bypass": it is not Moonsift's.
    const auto* wrapperBypass = plugin.getBypassParameter();
    juce::Array<juce::AudioProcessorParameter*> shown;
    for (auto* parameter : plugin.getParameters())
        if (parameter != wrapperBypass)
            shown.add(parameter);

    // Every table entry must find a parameter showing its name; a single miss makes the whole
    // plug-in count as a foreign one.
    for (const auto& spec : parameterTable)
    {
        auto* match =
            std::find_if(shown.begin(), shown.end(),
                         [&](auto* parameter) { return parameter->getName(64).equalsIgnoreCase(spec.name); });
        if (match == shown.end())
        {
            isMoonsift = false;
            break;
        }
        targets.add({spec.id, *match, &spec});
    }

    if (!isMoonsift)
    {
        // Entries matched before the miss would otherwise be listed twice, under their ID and
        // again under their shown name.
        targets.clearQuick();
        for (auto* parameter : shown)
            targets.add({parameter->getName(64), parameter, nullptr});
    }
}

// Returns the first match, or null. The pointer stays good because targets changes only in the
// constructor.
const PluginSettings::Target* PluginSettings::find(const juce::String& id) const
{
    for (const auto& target : targets)
        if (target.id.equalsIgnoreCase(id.trim()))
            return &target;
    return nullptr;
}

juce::String PluginSettings::idList() const
{
    juce::StringArray ids;
    for (const auto& target : targets)
        ids.add(target.id);
    return ids.joinIntoString(", ");
}

// The clamp absorbs the small overshoot that set() tolerates at the ends of a range. Each call
// appends to applied, even for a parameter set before.
void PluginSettings::setNormalised(juce::AudioProcessorParameter& parameter, float value)
{
    const auto clamped = juce::jlimit(0.0f, 1.0f, value);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(clamped);
    parameter.endChangeGesture();
    applied.add({&parameter, clamped});
}

void PluginSettings::reapply()
{
    // This repeats the gesture by hand because setNormalised() would append to the very array
    // being walked. Keeping the order means that a parameter set twice ends on its later value
    // again.
    for (const auto& [parameter, value] : applied)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(value);
        parameter->endChangeGesture();
    }
}

juce::Result PluginSettings::set(const juce::String& id, const juce::String& valueText)
{
    const auto* target = find(id);
    if (target == nullptr)
        return juce::Result::fail("unknown parameter '" + id + "'; the parameters are: " + idList());

    if (target->spec == nullptr)
    {
        // Without a table entry there is no range to check against: the plug-in's own parser
        // interprets the text, and the result is success whatever it makes of it.
        setNormalised(*target->parameter, target->parameter->getValueForText(valueText));
        return juce::Result::ok();
    }

    const auto& spec = *target->spec;
    const auto described = juce::String(spec.id) + " takes " + (spec.isInteger ? "whole numbers" : "values") +
                           " from " + PluginCatalogue::rangeText(spec);
    double value = 0.0;
    if (!parseNumber(valueText, value))
        return juce::Result::fail("'" + valueText + "' is not a number: " + described);
    // The margin forgives rounding: a typed 0.4 and a limit stored as a float 0.4 would differ by
    // about 0.000000006, which must not count as out of range.
    if (value < spec.minimum - 1.0e-6 || value > spec.maximum + 1.0e-6)
        return juce::Result::fail(juce::String(spec.id) + "=" + valueText + " is out of range: " + described);
    if (spec.isInteger && std::abs(value - std::round(value)) > 1.0e-6)
        return juce::Result::fail(juce::String(spec.id) + "=" + valueText +
                                  " is not a whole number: " + described);

    // Maps the range linearly onto 0 to 1: a delay of 0.8 in a range of 0.4 to 2 becomes 0.4 / 1.6
    // = 0.25. plainValue() is the inverse, so the two must change together.
    setNormalised(*target->parameter, (float)((value - spec.minimum) / (spec.maximum - spec.minimum)));
    return juce::Result::ok();
}

// Stops at the first failure and leaves the values set before it in place, so after an error the
// plug-in may be partly configured.
juce::Result PluginSettings::apply(const RenderOptions& options)
{
    if (options.presetName.isNotEmpty())
    {
        const auto* preset = PluginCatalogue::findPreset(options.presetName);
        if (preset == nullptr)
            return juce::Result::fail("unknown preset '" + options.presetName +
                                      "'; the presets are: " + PluginCatalogue::presetNameList());
        if (!isMoonsift)
            return juce::Result::fail("--preset needs the Moonsift plug-in; '" + plugin.getName() +
                                      "' does not have Moonsift's parameters");

        // Preset values travel as text through set(), so they meet the same range checks as typed
        // ones and are recorded for reapply().
        for (const auto& [id, value] : presetValues(*preset))
            if (const auto result = set(id, juce::String(value)); result.failed())
                return result;
    }

    for (const auto& [id, valueText] : options.parameterValues)
        if (const auto result = set(id, valueText); result.failed())
            return result;

    // Coming last, this wins over a --param that set the same switch.
    if (options.bypass)
    {
        if (isMoonsift)
            if (const auto result = set(ParameterIds::bypass, "1"); result.failed())
                return result;
        // Moonsift's own switch takes effect when the plug-in is prepared. JUCE's LV2 host prepares by
        // building a new instance from the old one's saved state, and Moonsift saves the switch as it
        // stood, not as the parameter says, so through LV2 the host's bypass (lv2:enabled) does the job.
        if (!isMoonsift || plugin.getPluginDescription().pluginFormatName == "LV2")
        {
            auto* bypass = plugin.getBypassParameter();
            if (bypass == nullptr)
                return juce::Result::fail("--bypass: the plug-in '" + plugin.getName() +
                                          "' has no bypass switch");
            // Going through setNormalised() records the host's bypass too, so reapply() restores
            // it along with the rest.
            setNormalised(*bypass, 1.0f);
        }
    }
    return juce::Result::ok();
}

// Call this only when isMoonsift holds and with an ID from the parameter table: neither the lookup
// nor spec is checked for null. The constructor guarantees both in that case. A stored 0.25 in a
// range of 0.4 to 2 reads back as 0.4 + 0.25 * 1.6 = 0.8.
float PluginSettings::plainValue(const char* id) const
{
    const auto& target = *find(id);
    return target.spec->minimum +
           target.parameter->getValue() * (target.spec->maximum - target.spec->minimum);
}

std::optional<BlockParameters> PluginSettings::loopSettings() const
{
    if (!isMoonsift)
        return std::nullopt;
    // The values are read from the plug-in's parameters at the time of the call, not from the list
    // of applied ones.
    return readBlockParameters([this](const char* id) { return plainValue(id); });
}
