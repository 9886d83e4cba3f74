// moonsift_vst3_check: loads a built Moonsift VST3 bundle the way a host does and checks what a host
// sees of it. Usage:
//   moonsift_vst3_check BUNDLE --website URL [--write-renders FILE | --compare-renders FILE]
// The Linux build writes its renders and the Windows build, run under wine, compares its own with them.

#include "ModuleChecks.h"
#include "RenderFile.h"

#include <pluginterfaces/base/smartpointer.h>

#include <cstdio>
#include <cstring>

using namespace Steinberg;

namespace
{
struct Options
{
    std::string bundle;
    std::string website;
    std::string writeRenders;
    std::string compareRenders;
};

// Options and the bundle may come in any order. An unknown option, a second bundle, or an option
// in last place with no value after it matches no branch and gives nullopt.
std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const auto hasValue = i + 1 < argc;
        // Each option steps over its value with ++i, so the value is not parsed as an argument
        // itself and may even start with "--".
        if (argument == "--website" && hasValue)
            options.website = argv[++i];
        else if (argument == "--write-renders" && hasValue)
            options.writeRenders = argv[++i];
        else if (argument == "--compare-renders" && hasValue)
            options.compareRenders = argv[++i];
        else if (options.bundle.empty() && argument.rfind("--", 0) != 0)
            options.bundle = argument;
        else
            return std::nullopt;
    }
    // Both are required, and an empty string counts as missing.
    if (options.bundle.empty() || options.website.empty())
        return std::nullopt;
    return options;
}
} // namespace

// Returns 2 when the arguments or the stored renders cannot be used, before the module is loaded.
// From then on the result comes from the report, also when a failed step makes the remaining
// checks pointless.
int main(int argc, char** argv)
{
    const auto options = parseOptions(argc, argv);
    if (!options)
    {
        std::fprintf(stderr,
                     "usage: %s BUNDLE --website URL [--write-renders FILE | --compare-renders FILE]\n",
                     argv[0]);
        return 2;
    }

    // Stays without a value unless --compare-renders is given, which keeps "nothing to compare
    // with" apart from a file that cannot be read.
    std::optional<std::vector<NamedClip>> expectedRenders;
    if (!options->compareRenders.empty())
    {
        expectedRenders = readRenderFile(options->compareRenders);
        if (!expectedRenders)
        {
            std::fprintf(stderr, "cannot read the renders in %s\n", options->compareRenders.c_str());
            return 2;
        }
    }

    CheckReport report;
    report.heading("Module");
    const auto binary = ModuleLibrary::binaryInBundle(options->bundle);
    report.note(binary);
    ModuleLibrary module;
    if (!report.expect(module.open(binary), "the module loads", module.error()))
        return report.finish();
#if defined(_WIN32)
    report.expect(module.moduleEntryReturnedTrue(), "InitDll returns true");
    checkExportOrdinals(report, module);
#else
    report.expect(module.moduleEntryReturnedTrue(), "ModuleEntry returns true");
#endif

    {
        // The factory's code lives in the module, so this block ends its lifetime before
        // exitModule() is called below. owned() takes over the reference that createFactory()
        // returns instead of adding another.
        auto factory = owned(module.createFactory());
        if (!report.expect(factory != nullptr, "GetPluginFactory returns a factory"))
            return report.finish();
        const auto componentClassId = checkFactory(report, *factory, options->website);
        if (!report.expect(componentClassId.has_value(), "the factory lists an audio module class"))
            return report.finish();

        HostApplication host;
        IPluginFactory3* factory3 = nullptr;
        // A factory need not offer IPluginFactory3, so its absence is no failure. The host context
        // is set before the checks below use the factory, and the reference that queryInterface
        // added is given back.
        if (factory->queryInterface(IPluginFactory3_iid, reinterpret_cast<void**>(&factory3)) == kResultOk)
        {
            factory3->setHostContext(&host);
            factory3->release();
        }
        checkParameters(report, *factory, *componentClassId, host);
        const auto renders = checkRenders(report, *factory, *componentClassId, host, expectedRenders);
        if (!options->writeRenders.empty())
            report.expect(writeRenderFile(options->writeRenders, renders),
                          "renders written to " + options->writeRenders);
        checkStateRoundTrip(report, *factory, *componentClassId, host);
#if defined(_WIN32)
        checkEditor(report, *factory, *componentClassId, host);
#endif
    }

#if defined(_WIN32)
    // Works from the file's path rather than from the factory, so it can run after the block
    // above.
    checkVersionResource(report, binary);
    report.heading("Module exit");
    report.expect(module.exitModule(), "ExitDll returns true");
#else
    report.heading("Module exit");
    report.expect(module.exitModule(), "ModuleExit returns true");
#endif
    return report.finish();
}
