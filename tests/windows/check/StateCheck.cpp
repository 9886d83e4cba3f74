/*
 * Checks that a saved state carries the sound from one instance to another. The first instance is
 * set by a render and saved; the second takes that state and must then show the same values, save
 * the same bytes and give the same output.
 */
#include "ModuleChecks.h"
#include "PluginInstance.h"
#include "RenderSettings.h"
#include "TestSignal.h"

#include <algorithm>
#include <cmath>

using namespace Steinberg;

namespace
{
// Whether the controller shows each value of `setting` (to float precision, as JUCE keeps them).
bool controllerShows(PluginInstance& instance, const RenderSetting& setting)
{
    // A title the controller does not list counts as not shown.
    return std::all_of(setting.values.begin(), setting.values.end(),
                       [&](const ParameterSetting& value)
                       {
                           const auto id = instance.parameterIdTitled(value.title);
                           return id && std::abs(instance.controller().getParamNormalized(*id) -
                                                 normalisedValue(value)) < 1.0e-6;
                       });
}

bool contains(const std::vector<char>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}
} // namespace

void checkStateRoundTrip(CheckReport& report, IPluginFactory& factory, const ClassId& componentClassId,
                         HostApplication& host)
{
    report.heading("Saved state");
    // "wide": every sound parameter away from its default.
    const auto& setting = renderSettings()[1];
    const auto input = makeTestSignal(PluginInstance::sampleRate, 8 * PluginInstance::blockSize);

    // Both are made before any change is sent, so the second one still has its starting values.
    PluginInstance saved(factory, componentClassId.data(), host);
    PluginInstance restored(factory, componentClassId.data(), host);
    if (!report.expect(saved.isReady() && restored.isReady(), "two instances ready"))
        return;

    auto changes = changesFor(setting, saved);
    // The changes reach the plug-in only through process(), so the state has to be saved after
    // this call.
    const auto savedOutput = saved.process(input, changes);
    const auto state = saved.saveState();
    report.note("state of the \"" + std::string(setting.name) +
                "\" instance: " + std::to_string(state.size()) + " bytes");
    report.expect(contains(state, "MoonsiftSettingsState"), "the state holds the parameter tree");

    // Without this, the same test after restoring could pass even if the state had no effect.
    report.expect(!controllerShows(restored, setting), "a fresh instance starts from other values");
    report.expect(restored.restoreState(state), "it takes the state");
    report.expect(controllerShows(restored, setting), "its controller shows the saved sound parameters");
    report.expect(restored.saveState() == state, "it saves the same state again");

    // With no changes sent, the sound can come only from the restored state. The samples are
    // compared exactly, without a tolerance, as both runs use the same module.
    ParameterChanges noChanges;
    const auto restoredOutput = restored.process(input, noChanges);
    report.expect(restoredOutput.channels == savedOutput.channels,
                  "it sounds the same as the instance it came from");
}
