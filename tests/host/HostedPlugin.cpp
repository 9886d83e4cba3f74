#include "HostedPlugin.h"

#include "Lv2Bundles.h"

namespace
{
juce::String nameOf(const juce::PluginDescription& description)
{
    return "'" + description.name + "' by " + description.manufacturerName + " (" +
           description.fileOrIdentifier + ")";
}

juce::Result describeVst3(juce::AudioPluginFormat& format, const juce::File& bundle,
                          juce::PluginDescription& description)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
        return juce::Result::fail("no plug-in found in it");
    description = *found.getFirst();
    if (juce::File(description.fileOrIdentifier) != bundle)
        return juce::Result::fail("the host found " + nameOf(description) + " instead");
    return juce::Result::ok();
}
} // namespace

HostedPlugin loadPlugin(juce::AudioPluginFormat& format, const juce::String& bundlePath, double sampleRate,
                        int blockSize)
{
    HostedPlugin hosted;
    const juce::File bundle(bundlePath);
    auto* lv2 = dynamic_cast<juce::LV2PluginFormat*>(&format);
    const auto described = lv2 != nullptr ? Lv2Bundles::describe(*lv2, bundle, hosted.description)
                                          : describeVst3(format, bundle, hosted.description);
    if (described.failed())
    {
        hosted.error = "cannot load " + bundlePath + ": " + described.getErrorMessage();
        return hosted;
    }
    juce::String error;
    hosted.instance = format.createInstanceFromDescription(hosted.description, sampleRate, blockSize, error);
    if (hosted.instance == nullptr)
        hosted.error = "cannot create " + nameOf(hosted.description) + " from " + bundlePath + ": " + error;
    return hosted;
}
