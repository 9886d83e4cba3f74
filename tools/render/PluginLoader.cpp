/*
 * Picks a plug-in bundle and turns it into a running instance with stereo on its main buses.
 * load() first has describe() check the path and fill in a description, then passes that to the
 * hosting format matching the file extension, and finally negotiates the bus layout. It does not
 * prepare the plug-in, which is left to the caller. A layout failure comes after the instance was
 * handed over, so judge success by the result and not by the pointer.
 */
#include "PluginLoader.h"

#include "Lv2Bundles.h"

juce::File PluginLoader::findDefaultPlugin()
{
    const juce::File built(MOONSIFT_BUILT_VST3_PATH);
    const juce::File candidates[] = {
        built,
        juce::File("~/.vst3/Moonsift.vst3"),
        juce::File("/usr/local/lib/vst3/Moonsift.vst3"),
        juce::File("/usr/lib/vst3/Moonsift.vst3"),
    };
    // The first folder that exists wins, so a fresh build hides an installed copy. Only
    // directories count, because a VST3 bundle is a folder.
    for (const auto& candidate : candidates)
        if (candidate.isDirectory())
            return candidate;
    // Handing back the missing path lets a later load() fail with a message that names it.
    return built;
}

juce::Result PluginLoader::describe(const juce::File& bundle, juce::PluginDescription& description)
{
    const auto name = "'" + bundle.getFullPathName() + "'";
    if (!bundle.exists())
        return juce::Result::fail("cannot load the plug-in " + name + ": no such file or folder");

    if (bundle.hasFileExtension("lv2"))
    {
        const auto described = Lv2Bundles::describe(lv2, bundle, description);
        return described.wasOk() ? described
                                 : juce::Result::fail("cannot load the plug-in " + name + ": " +
                                                      described.getErrorMessage());
    }
    if (!bundle.hasFileExtension("vst3"))
        return juce::Result::fail("cannot load the plug-in " + name +
                                  ": it is neither a .vst3 nor an .lv2 bundle");

    // The array owns the descriptions and deletes them on return, hence the copy of the first one
    // below.
    juce::OwnedArray<juce::PluginDescription> found;
    vst3.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
        return juce::Result::fail("cannot load the plug-in " + name + ": no plug-in found in it");
    description = *found.getFirst();
    return juce::Result::ok();
}

juce::Result PluginLoader::load(const juce::File& bundle, double sampleRate, int blockSize,
                                std::unique_ptr<juce::AudioPluginInstance>& instance)
{
    juce::PluginDescription description;
    if (const auto described = describe(bundle, description); described.failed())
        return described;

    // describe() has already refused other extensions, so whatever is not VST3 here must be LV2.
    // The casts give both branches a common type.
    auto& format = bundle.hasFileExtension("vst3") ? static_cast<juce::AudioPluginFormat&>(vst3)
                                                   : static_cast<juce::AudioPluginFormat&>(lv2);
    juce::String error;
    instance = format.createInstanceFromDescription(description, sampleRate, blockSize, error);
    if (instance == nullptr)
        return juce::Result::fail("cannot load the plug-in '" + bundle.getFullPathName() +
                                  "': " + (error.isEmpty() ? juce::String("it failed to start") : error));

    // This is a copy of the layout: only bus 0 on each side is changed, further buses keep what
    // they had, and nothing takes effect until setBusesLayout() accepts it. The emptiness check
    // has to come first because getReference(0) needs an element.
    auto layout = instance->getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return juce::Result::fail("cannot use the plug-in '" + bundle.getFullPathName() +
                                  "': it has no audio input or output");
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::stereo();
    if (!instance->setBusesLayout(layout))
        return juce::Result::fail("cannot use the plug-in '" + bundle.getFullPathName() +
                                  "': it does not take stereo in and out");
    return juce::Result::ok();
}
