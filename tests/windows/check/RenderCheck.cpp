/*
 * Renders one test signal through the plug-in with each render setting and checks every result by
 * itself: finite, not silent and different from the input. If renders of another build are given,
 * each new render is then matched to one of them by name and compared sample by sample. The
 * renders are returned to the caller; a setting whose instance was not ready is missing from them.
 */
#include "ModuleChecks.h"
#include "PluginInstance.h"
#include "RenderSettings.h"
#include "TestSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Steinberg;

namespace
{
// The builds run the same code, compiled by the same compiler version for the same processor; only
// their C libraries' maths functions differ, by a rounding step here and there.
constexpr double relativeTolerance = 1.0e-3;
// At 48000 frames a second this makes 72000 frames.
constexpr double testSignalSeconds = 1.5;

double peak(const AudioClip& clip)
{
    double result = 0.0;
    for (const auto& channel : clip.channels)
        for (const auto sample : channel)
            result = std::max(result, std::abs(static_cast<double>(sample)));
    return result;
}

// Walks the shape of `expected` and indexes `actual` with it, so `actual` needs at least as many
// channels and frames. Callers see to that before they call.
double largestDifference(const AudioClip& actual, const AudioClip& expected)
{
    double result = 0.0;
    for (size_t channel = 0; channel < expected.channels.size(); ++channel)
        for (size_t frame = 0; frame < expected.frameCount(); ++frame)
            result = std::max(result, std::abs(static_cast<double>(actual.channels[channel][frame]) -
                                               static_cast<double>(expected.channels[channel][frame])));
    return result;
}

// Needed beside peak() and largestDifference(), because std::max as used there passes over a NaN
// sample and would hide it.
bool allFinite(const AudioClip& clip)
{
    return std::all_of(clip.channels.begin(), clip.channels.end(),
                       [](const std::vector<float>& channel) {
                           return std::all_of(channel.begin(), channel.end(),
                                              [](float sample) { return std::isfinite(sample); });
                       });
}

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// The pointer refers into `renders` and is good only while that vector is unchanged.
const NamedClip* findRender(const std::vector<NamedClip>& renders, const std::string& name)
{
    for (const auto& render : renders)
        if (render.name == name)
            return &render;
    return nullptr;
}
} // namespace

std::vector<NamedClip> checkRenders(CheckReport& report, IPluginFactory& factory,
                                    const ClassId& componentClassId, HostApplication& host,
                                    const std::optional<std::vector<NamedClip>>& expected)
{
    report.heading("Processing");
    const auto input = makeTestSignal(PluginInstance::sampleRate,
                                      static_cast<size_t>(testSignalSeconds * PluginInstance::sampleRate));

    std::vector<NamedClip> renders;
    for (const auto& setting : renderSettings())
    {
        // A new instance for each setting keeps sound and parameter values of one render out of
        // the next.
        PluginInstance instance(factory, componentClassId.data(), host);
        if (!report.expect(instance.isReady(), std::string(setting.name) + ": instance ready",
                           instance.error()))
            continue;
        auto changes = changesFor(setting, instance);
        auto output = instance.process(input, changes);

        const auto outputPeak = peak(output);
        // isReady() is asked again because process() records a failed block in the same error
        // text. The blocks before it could be finite and audible all the same.
        report.expect(instance.isReady() && allFinite(output) && outputPeak > 0.0,
                      std::string(setting.name) + ": processed, finite, not silent",
                      "peak " + numberText(outputPeak));
        // A plug-in that merely passed its input through would satisfy the check above but not
        // this one.
        report.expect(largestDifference(output, input) > 1.0e-3,
                      std::string(setting.name) + ": the effect changes the input");
        renders.push_back({setting.name, std::move(output)});
    }

    if (!expected)
        return renders;
    report.heading("Processing compared with the other build");
    for (const auto& render : renders)
    {
        const auto* other = findRender(*expected, render.name);
        // Count and length must agree before largestDifference() may index both clips.
        if (!report.expect(other != nullptr && other->clip.channels.size() == render.clip.channels.size() &&
                               other->clip.frameCount() == render.clip.frameCount(),
                           render.name + ": the other build rendered the same length"))
            continue;
        const auto otherPeak = peak(other->clip);
        const auto difference = largestDifference(render.clip, other->clip);
        // The limit scales with the other build's peak: at a peak of 0.5 a sample may differ by up
        // to 0.0005.
        report.expect(difference <= relativeTolerance * otherPeak,
                      render.name + ": agrees within " + numberText(relativeTolerance) + " of the peak",
                      "largest difference " + numberText(difference) + ", peak " + numberText(otherPeak));
    }
    return renders;
}
