#include "ModuleChecks.h"

void checkExportOrdinals(CheckReport& report, const ModuleLibrary& module)
{
    const struct
    {
        const char* name;
        unsigned ordinal;
    } exports[] = {{"ExitDll", 1}, {"GetPluginFactory", 2}, {"InitDll", 3}};
    for (const auto& entry : exports)
    {
        const auto* byName = module.exportNamed(entry.name);
        report.expect(byName != nullptr && byName == module.exportAtOrdinal(entry.ordinal),
                      std::string(entry.name) + " exported at ordinal " + std::to_string(entry.ordinal));
    }
}
