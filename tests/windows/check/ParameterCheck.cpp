/*
 * Reads the parameters of a fresh plug-in instance through its edit controller and compares them
 * with the expected table. Each one is first noted in the report as the controller shows it, then
 * checked by its position in the list. A failed comparison is reported and the loop goes on; only
 * an instance that is not ready ends the check early.
 */
#include "ExpectedIdentity.h"
#include "HostText.h"
#include "ModuleChecks.h"
#include "PluginInstance.h"

using namespace Steinberg;

namespace
{
// Asks the controller for its own display text. The placeholder lets a refused conversion show up
// as a mismatch in the report.
std::string valueText(Vst::IEditController& controller, Vst::ParamID id, Vst::ParamValue normalised)
{
    Vst::String128 text{};
    if (controller.getParamStringByValue(id, normalised, text) != kResultOk)
        return "(no text)";
    return asciiText(text);
}
} // namespace

void checkParameters(CheckReport& report, IPluginFactory& factory, const ClassId& componentClassId,
                     HostApplication& host)
{
    report.heading("Parameters");
    PluginInstance instance(factory, componentClassId.data(), host);
    // controller() dereferences its pointer unchecked, so nothing below may run on an instance
    // that is not ready.
    if (!report.expect(instance.isReady(), "component and controller created, initialised and connected",
                       instance.error()))
        return;

    auto& controller = instance.controller();
    const auto count = controller.getParameterCount();
    report.expectEqual(count, Expected::parameterCountWithWrapperBypass,
                       "parameter count: the eleven and the VST3 wrapper's bypass");

    for (int32 index = 0; index < count; ++index)
    {
        Vst::ParameterInfo info{};
        if (!report.expect(controller.getParameterInfo(index, info) == kResultOk,
                           "parameter " + std::to_string(index) + " information"))
            continue;
        const auto title = asciiText(info.title);
        // Normalised values run from 0 to 1, so the texts at both ends give the real-world range.
        const auto minimumText = valueText(controller, info.id, 0.0);
        const auto maximumText = valueText(controller, info.id, 1.0);
        const auto defaultText = valueText(controller, info.id, info.defaultNormalizedValue);
        report.note(std::to_string(index) + ": \"" + title + "\" id " + std::to_string(info.id) + ", " +
                    minimumText + " to " + maximumText + ", default " + defaultText + ", steps " +
                    std::to_string(info.stepCount) + ", flags " + std::to_string(info.flags));

        // Matching by index makes the order of the parameters part of the check. With eleven table
        // entries, indices 0 to 10 are compared and index 11 must be the bypass.
        if (static_cast<size_t>(index) >= Expected::parameters.size())
        {
            report.expect(title == "Bypass" && (info.flags & Vst::ParameterInfo::kIsBypass) != 0,
                          "parameter " + std::to_string(index) + " is the wrapper's bypass");
            continue;
        }
        const auto& expected = Expected::parameters[static_cast<size_t>(index)];
        const auto label = "parameter " + std::to_string(index) + " " + expected.title;
        report.expectEqual(title, std::string(expected.title), label + " title");
        // Range and default are joined into one string, so a mismatch in one of them is reported
        // with the other two beside it.
        report.expectEqual(minimumText + " to " + maximumText + ", default " + defaultText,
                           std::string(expected.minimumText) + " to " + expected.maximumText + ", default " +
                               expected.defaultText,
                           label + " range and default");
        report.expectEqual(info.stepCount, expected.stepCount, label + " step count");
        report.expect((info.flags & Vst::ParameterInfo::kCanAutomate) != 0 &&
                          (info.flags & (Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsBypass)) ==
                              0,
                      label + " automatable");
    }
}
