#include "PluginLoader.h"

namespace
{
juce::String lv2UriOf(const juce::File& bundle)
{
    // An LV2 bundle's manifest introduces its plug-in as `<URI> a lv2:Plugin`, with any white space
    // between the words.
    const auto manifest = bundle.getChildFile("manifest.ttl").loadFileAsString();
    for (int open = manifest.indexOfChar('<'); open >= 0; open = manifest.indexOfChar(open + 1, '<'))
    {
        const auto close = manifest.indexOfChar(open, '>');
        if (close < 0)
            break;
        const auto rest = manifest.substring(close + 1).trimStart();
        if (rest.startsWith("a") && rest.substring(1).trimStart().startsWith("lv2:Plugin"))
            return manifest.substring(open + 1, close);
    }
    return {};
}

// The folders JUCE's LV2 host loads every bundle from before it is asked for anything.
const char* const standardLv2Folders[] = {"~/.lv2", "/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib64/lv2",
                                          "/usr/local/lib64/lv2"};

bool isInStandardLv2Folder(const juce::File& bundle)
{
    for (const auto* folder : standardLv2Folders)
        if (bundle.getParentDirectory().getLinkedTarget() == juce::File(folder).getLinkedTarget())
            return true;
    return false;
}

// Another bundle in one of those folders that holds a plug-in of the same URI: lilv keeps the first
// bundle it finds for a URI and ignores the rest.
juce::File bundleShadowing(const juce::File& bundle, const juce::String& uri)
{
    for (const auto* folder : standardLv2Folders)
        for (const auto& other :
             juce::File(folder).findChildFiles(juce::File::findDirectories, false, "*.lv2"))
            if (other.getLinkedTarget() != bundle.getLinkedTarget() && lv2UriOf(other) == uri)
                return other;
    return {};
}
} // namespace

juce::File PluginLoader::findDefaultPlugin()
{
    const juce::File built(MOONSIFT_BUILT_VST3_PATH);
    const juce::File candidates[] = {
        built,
        juce::File("~/.vst3/Moonsift.vst3"),
        juce::File("/usr/local/lib/vst3/Moonsift.vst3"),
        juce::File("/usr/lib/vst3/Moonsift.vst3"),
    };
    for (const auto& candidate : candidates)
        if (candidate.isDirectory())
            return candidate;
    return built;
}

juce::Result PluginLoader::describe(const juce::File& bundle, juce::PluginDescription& description)
{
    const auto name = "'" + bundle.getFullPathName() + "'";
    if (!bundle.exists())
        return juce::Result::fail("cannot load the plug-in " + name + ": no such file or folder");

    juce::OwnedArray<juce::PluginDescription> found;
    if (bundle.hasFileExtension("vst3"))
        vst3.findAllTypesForFile(found, bundle.getFullPathName());
    else if (bundle.hasFileExtension("lv2"))
    {
        const auto uri = lv2UriOf(bundle);
        if (uri.isEmpty())
            return juce::Result::fail("cannot load the plug-in " + name +
                                      ": its manifest.ttl names no LV2 plug-in");
        if (const auto other = bundleShadowing(bundle, uri); other != juce::File())
            return juce::Result::fail(
                "cannot load the plug-in " + name + ": " + uri + " is also installed in '" +
                other.getFullPathName() +
                "', which JUCE's LV2 host would load instead; pass that bundle, or remove it");
        // JUCE's LV2 host knows only the bundles on its search path: add this one's folder to it.
        if (!isInStandardLv2Folder(bundle))
            lv2.searchPathsForPlugins(juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()),
                                      false, false);
        lv2.findAllTypesForFile(found, uri);
    }
    else
        return juce::Result::fail("cannot load the plug-in " + name +
                                  ": it is neither a .vst3 nor an .lv2 bundle");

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

    auto& format = bundle.hasFileExtension("vst3") ? static_cast<juce::AudioPluginFormat&>(vst3)
                                                   : static_cast<juce::AudioPluginFormat&>(lv2);
    juce::String error;
    instance = format.createInstanceFromDescription(description, sampleRate, blockSize, error);
    if (instance == nullptr)
        return juce::Result::fail("cannot load the plug-in '" + bundle.getFullPathName() +
                                  "': " + (error.isEmpty() ? juce::String("it failed to start") : error));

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
