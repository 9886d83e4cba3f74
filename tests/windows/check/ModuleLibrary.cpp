#include "ModuleLibrary.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace
{
#if defined(_WIN32)
constexpr const char* moduleEntryName = "InitDll";
constexpr const char* moduleExitName = "ExitDll";
using ModuleEntryFunction = bool (*)();
#else
constexpr const char* moduleEntryName = "ModuleEntry";
constexpr const char* moduleExitName = "ModuleExit";
using ModuleEntryFunction = bool (*)(void*);
#endif
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*)();

template <typename Function> Function asFunction(void* address)
{
    return reinterpret_cast<Function>(reinterpret_cast<std::uintptr_t>(address));
}

#if defined(_WIN32)
std::wstring widened(const std::string& text)
{
    const auto length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), length);
    result.resize(static_cast<size_t>(length - 1));
    return result;
}
#endif
} // namespace

ModuleLibrary::~ModuleLibrary()
{
    if (handle == nullptr)
        return;
    exitModule();
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

std::string ModuleLibrary::binaryInBundle(std::string bundlePath)
{
    while (bundlePath.size() > 1 && (bundlePath.back() == '/' || bundlePath.back() == '\\'))
        bundlePath.pop_back();
    auto name = bundlePath.substr(bundlePath.find_last_of("/\\") + 1);
    name = name.substr(0, name.rfind(".vst3"));
#if defined(_WIN32)
    return bundlePath + "\\Contents\\x86_64-win\\" + name + ".vst3";
#else
    return bundlePath + "/Contents/x86_64-linux/" + name + ".so";
#endif
}

bool ModuleLibrary::open(const std::string& binaryPath)
{
#if defined(_WIN32)
    handle = LoadLibraryW(widened(binaryPath).c_str());
    if (handle == nullptr)
    {
        lastError = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return false;
    }
#else
    handle = dlopen(binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        lastError = dlerror();
        return false;
    }
#endif

    auto* entry = exportNamed(moduleEntryName);
    if (entry == nullptr)
    {
        lastError = std::string("no ") + moduleEntryName + " export";
        return false;
    }
#if defined(_WIN32)
    entryResult = asFunction<ModuleEntryFunction>(entry)();
#else
    entryResult = asFunction<ModuleEntryFunction>(entry)(handle);
#endif
    return true;
}

Steinberg::IPluginFactory* ModuleLibrary::createFactory()
{
    auto* getFactory = exportNamed("GetPluginFactory");
    return getFactory != nullptr ? asFunction<GetFactoryFunction>(getFactory)() : nullptr;
}

void* ModuleLibrary::exportNamed(const char* name) const
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(
        reinterpret_cast<std::uintptr_t>(GetProcAddress(static_cast<HMODULE>(handle), name)));
#else
    return dlsym(handle, name);
#endif
}

void* ModuleLibrary::exportAtOrdinal([[maybe_unused]] unsigned ordinal) const
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(
        GetProcAddress(static_cast<HMODULE>(handle), MAKEINTRESOURCEA(ordinal))));
#else
    return nullptr;
#endif
}

bool ModuleLibrary::exitModule()
{
    if (exited)
        return false;
    exited = true;
    auto* exit = exportNamed(moduleExitName);
    return exit != nullptr && asFunction<ModuleExitFunction>(exit)();
}
