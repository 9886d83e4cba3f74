#include "Lv2Bundles.h"

#include <cstdlib>
#include <memory>

namespace
{
// JUCE's LV2 host reads these folders in this order when it starts (the lib64 pair replaces the lib pair
// on systems that have either).
juce::Array<juce::File> hostFolders()
{
    const auto lib64 = juce::File("/usr/lib64/lv2").exists() || juce::File("/usr/local/lib64/lv2").exists();
    juce::Array<juce::File> folders{juce::File("~/.lv2")};
    if (lib64)
        folders.addArray({juce::File("/usr/lib64/lv2"), juce::File("/usr/local/lib64/lv2")});
    else
        folders.addArray({juce::File("/usr/lib/lv2"), juce::File("/usr/local/lib/lv2")});
    return folders;
}

// The folder's path with every link on the way resolved: ~/.lv2 may itself be a link.
juce::File canonical(const juce::File& folder)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(
        realpath(folder.getFullPathName().toRawUTF8(), nullptr), &std::free);
    return resolved != nullptr ? juce::File(juce::CharPointer_UTF8(resolved.get())) : folder;
}

bool isSameFolder(const juce::File& a, const juce::File& b)
{
    return canonical(a) == canonical(b);
}

// Another bundle of that URI that JUCE's host reads before this one: in a folder ahead of the bundle's
// own on its path, or beside it in the same folder (which of the two comes first is the file system's
// choice).
juce::File copyReadFirst(const juce::File& bundle, const juce::String& uri)
{
    for (const auto& folder : hostFolders())
    {
        for (const auto& other : folder.findChildFiles(juce::File::findDirectories, false, "*.lv2"))
            if (!isSameFolder(other, bundle) && Lv2Bundles::pluginUriOf(other) == uri)
                return other;
        if (isSameFolder(folder, bundle.getParentDirectory()))
            break;
    }
    return {};
}

bool isInHostFolder(const juce::File& bundle)
{
    for (const auto& folder : hostFolders())
        if (isSameFolder(folder, bundle.getParentDirectory()))
            return true;
    return false;
}
} // namespace

namespace Lv2Bundles
{
juce::String pluginUriOf(const juce::File& bundle)
{
    // A manifest introduces its plug-in as `<URI> a lv2:Plugin`, with any white space between the words.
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

juce::Result describe(juce::LV2PluginFormat& format, const juce::File& bundle,
                      juce::PluginDescription& description)
{
    const auto uri = pluginUriOf(bundle);
    if (uri.isEmpty())
        return juce::Result::fail("its manifest.ttl names no LV2 plug-in");
    if (const auto other = copyReadFirst(bundle, uri); other != juce::File())
        return juce::Result::fail(
            uri + " is also installed in '" + other.getFullPathName() +
            "', which JUCE's LV2 host would load instead; pass that bundle, or remove it");
    // The host knows only the bundles on its search path: add this one's folder to it.
    if (!isInHostFolder(bundle))
        format.searchPathsForPlugins(juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()),
                                     false, false);

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, uri);
    if (found.isEmpty())
        return juce::Result::fail("JUCE's LV2 host finds no plug-in " + uri + " in it");
    description = *found.getFirst();
    return juce::Result::ok();
}
} // namespace Lv2Bundles
