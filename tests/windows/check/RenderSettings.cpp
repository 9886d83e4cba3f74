/*
 * Keeps the named settings in real-world values and turns one into the normalised changes for an
 * instance. Titles tie it together: they find the range in the expected table and the id in the
 * controller.
 */
#include "RenderSettings.h"

#include "ExpectedIdentity.h"
#include "PluginInstance.h"

#include <string>

const std::vector<RenderSetting>& renderSettings()
{
    // The order counts, as the state check picks its setting by index. An empty list leaves the
    // plug-in at its defaults.
    static const std::vector<RenderSetting> settings{
        {"defaults", {}},
        {"wide",
         {{"Balance", 0.3},
          {"Delay", 0.4},
          {"Feedback", 0.5},
          {"Lfo", 0.2},
          {"Frequency", 4.0},
          {"Mix", 1.0},
          {"PitchLeft", -12.0},
          {"PitchRight", 5.0}}},
        {"unshifted",
         {{"Balance", 0.7},
          {"Delay", 1.3},
          {"Feedback", 0.9},
          {"Lfo", 1.0},
          {"Frequency", 0.5},
          {"Mix", 0.25},
          {"PitchLeft", 0.0},
          {"PitchRight", 0.0}}},
    };
    return settings;
}

double normalisedValue(const ParameterSetting& setting)
{
    // For a range of -12 to 12, a value of 5 becomes 17 / 24, about 0.708.
    for (const auto& parameter : Expected::parameters)
        if (std::string(parameter.title) == setting.title)
            return (setting.value - parameter.minimum) / (parameter.maximum - parameter.minimum);
    return 0.0;
}

ParameterChanges changesFor(const RenderSetting& setting, PluginInstance& instance)
{
    ParameterChanges changes;
    // A title the controller does not list is skipped.
    for (const auto& value : setting.values)
        if (const auto id = instance.parameterIdTitled(value.title))
            changes.set(*id, normalisedValue(value));
    return changes;
}
