#pragma once

#include "LilvHost.h"

#include <optional>
#include <string>
#include <vector>

// The built LV2 bundle as a lilv-based host finds it: lilv reads LV2_PATH (the build's bundle folder, under
// CTest) and the plug-in is the one the bundle's own manifest.ttl names.
class BuiltLv2Plugin : public LilvHost
{
public:
    BuiltLv2Plugin();

    // Null when lilv found no plug-in of the manifest's URI in the build's bundle; whyMissing() says why.
    const LilvPlugin* plugin() const { return found; }
    const std::string& whyMissing() const { return problem; }

private:
    const LilvPlugin* found = nullptr;
    std::string problem;
};

// One option as a host writes it: its key, its type, and the bytes of its value.
struct HostOption
{
    std::string key;
    std::string type;
    std::vector<unsigned char> bytes;
    bool hasValue = true;
};

HostOption intOption(const std::string& key, int32_t value);
HostOption longOption(const std::string& key, int64_t value);
HostOption floatOption(const std::string& key, float value);
HostOption doubleOption(const std::string& key, double value);
HostOption boolOption(const std::string& key, bool value);
// An atom:Int whose value is 8 bytes long, as Audacity 3.2 writes its size_t block lengths.
HostOption wideIntOption(const std::string& key, int64_t value);

// An options list in the form LV2 hands it over, kept alive with the values it points to.
class HostOptionList
{
public:
    HostOptionList(BuiltLv2Plugin& plugin, const std::vector<HostOption>& options);
    const LV2_Options_Option* list() const { return options.data(); }

private:
    std::vector<std::vector<unsigned char>> values;
    std::vector<LV2_Options_Option> options;
};

// Stereo audio, one vector a channel.
using StereoAudio = std::vector<std::vector<float>>;

struct RunResult
{
    StereoAudio output;
    float reportedLatency = 0.0f;
};

// Instantiates the plug-in with the host's features (the URID map and unmap, bounded block length and, unless
// `options` is null, the options feature), runs `input` through it in blocks of `blockSize` with an empty
// control sequence, and frees it. With `passes` above 1 it runs `input` that many times, deactivating and
// activating the instance between them as a host resets it, and returns the last. Empty when the plug-in
// refused to instantiate.
std::optional<RunResult> instantiateAndRun(BuiltLv2Plugin& plugin, const LV2_Options_Option* options,
                                           double sampleRate, const StereoAudio& input, int blockSize,
                                           int passes = 1);
