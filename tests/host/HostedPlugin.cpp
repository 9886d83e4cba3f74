#include "HostedPlugin.h"

HostedPlugin loadPlugin(juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier,
                        double sampleRate, int blockSize)
{
    HostedPlugin hosted;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, fileOrIdentifier);
    if (found.isEmpty())
    {
        hosted.error = "no plug-in found in " + fileOrIdentifier;
        return hosted;
    }
    hosted.description = *found.getFirst();
    hosted.instance =
        format.createInstanceFromDescription(hosted.description, sampleRate, blockSize, hosted.error);
    return hosted;
}

juce::String findLv2Identifier(juce::AudioPluginFormat& format, const juce::File& bundle)
{
    const auto identifiers = format.searchPathsForPlugins(
        juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()), false);
    return identifiers.isEmpty() ? juce::String() : identifiers[0];
}
