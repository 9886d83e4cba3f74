#include "SuilModuleFolder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
bool holdsX11Modules(const std::filesystem::path& folder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->path().filename().string().rfind("libsuil_x11", 0) == 0)
            return true;
    return false;
}

// suil keeps its modules in a folder named after its library, beside it: libsuil-0.so.0 has suil-0.
std::filesystem::path modulesOfLoadedSuil()
{
    auto* const suilFunction = dlsym(RTLD_DEFAULT, "suil_instance_new");
    Dl_info library{};
    if (suilFunction == nullptr || dladdr(suilFunction, &library) == 0 || library.dli_fname == nullptr)
        return {};
    const std::filesystem::path path(library.dli_fname);
    const auto name = path.filename().string();
    const auto extension = name.find(".so");
    if (name.rfind("lib", 0) != 0 || extension == std::string::npos)
        return {};
    return path.parent_path() / name.substr(3, extension - 3);
}
} // namespace

void SuilModuleFolder::mendIfUnusable()
{
    const char* const named = std::getenv("SUIL_MODULE_DIR");
    if (named == nullptr || holdsX11Modules(named))
        return;
    const auto modules = modulesOfLoadedSuil();
    if (!modules.empty() && holdsX11Modules(modules))
        setenv("SUIL_MODULE_DIR", modules.c_str(), 1);
}
