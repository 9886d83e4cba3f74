#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <string>

// A VST3 module file opened the way a host opens it: the library loaded, its module entry called
// (InitDll on Windows, ModuleEntry on Linux) and its factory fetched; the module exit is called and
// the library unloaded when this object goes.
class ModuleLibrary
{
public:
    ModuleLibrary() = default;
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // The platform's binary inside a .vst3 bundle folder.
    static std::string binaryInBundle(std::string bundlePath);

    // Loads the library and calls the module entry; false (with error() saying why) on failure.
    bool open(const std::string& binaryPath);
    bool moduleEntryReturnedTrue() const { return entryResult; }
    const std::string& error() const { return lastError; }

    // A new reference to the module's factory, or nullptr.
    Steinberg::IPluginFactory* createFactory();

    // An exported function's address, looked up by name or (Windows only) by ordinal.
    void* exportNamed(const char* name) const;
    void* exportAtOrdinal(unsigned ordinal) const;

    // Calls the module exit once and returns its result; the library stays loaded until destruction.
    bool exitModule();

private:
    void* handle = nullptr;
    bool entryResult = false;
    bool exited = false;
    std::string lastError;
};
