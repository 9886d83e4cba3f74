#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A plain LV2 host on lilv's C API, as most Linux hosts are built: it finds the plug-in by its URI on
// LV2_PATH, instantiates it with the features and options a host passes, connects every port, runs it
// block by block, and reads back what the plug-in wrote on its notify port.
class LilvHost
{
public:
    LilvHost();
    ~LilvHost();
    LilvHost(const LilvHost&) = delete;
    LilvHost& operator=(const LilvHost&) = delete;

    LV2_URID map(const std::string& uri);
    std::string unmap(LV2_URID urid) const;

    LilvWorld* world() const noexcept { return lilvWorld; }
    LV2_URID_Map* mapFeature() noexcept { return &mapper; }
    LV2_URID_Unmap* unmapFeature() noexcept { return &unmapper; }
    // The plug-in of this URI, or nullptr when no bundle on LV2_PATH describes it.
    const LilvPlugin* plugin(const std::string& uri) const;

    struct Urids
    {
        LV2_URID atomFloat, atomInt, atomBool, atomDouble, atomLong, atomUrid, atomObject, atomSequence;
        LV2_URID patchSet, patchProperty, patchValue, stateChanged;
    };
    const Urids& urids() const noexcept { return known; }

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid);

    LilvWorld* lilvWorld = nullptr;
    // Each URI lives at one address for the world's life: unmap hands out its characters.
    std::vector<std::unique_ptr<std::string>> uris;
    std::map<std::string, LV2_URID> uridsOfUris;
    LV2_URID_Map mapper{this, &LilvHost::mapUri};
    LV2_URID_Unmap unmapper{this, &LilvHost::unmapUrid};
    Urids known{};
};

// One patch:Set the plug-in wrote: the property's URI, the value and its atom type.
struct AnnouncedValue
{
    double value = 0.0;
    LV2_URID type = 0;
};

struct NotifyMessages
{
    std::map<std::string, AnnouncedValue> values;
    int stateChangedNotices = 0;
};

class HostedInstance
{
public:
    static constexpr uint32_t blockSize = 256;

    HostedInstance(LilvHost& host, const LilvPlugin* plugin, double sampleRate = 48000.0);
    ~HostedInstance();
    HostedInstance(const HostedInstance&) = delete;
    HostedInstance& operator=(const HostedInstance&) = delete;

    bool isValid() const noexcept { return instance != nullptr; }
    LV2_Handle handle() const;

    // A patch:Set to send with the next run, its value forged with the given atom type.
    void queueSet(const std::string& propertyUri, double value, LV2_URID type);
    // One block of silence; returns what the plug-in wrote on its notify port during it.
    NotifyMessages run();

    LilvState* saveState();
    void restoreState(const LilvState* state);

private:
    void connectPorts();

    LilvHost& host;
    const LilvPlugin* plugin;
    std::array<int32_t, 4> optionValues{};
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStore;
    std::vector<const LV2_Feature*> features;
    LilvInstance* instance = nullptr;

    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<uint8_t> inputEvents;
    std::vector<uint8_t> outputEvents;
    LV2_Atom_Forge forge{};
    LV2_Atom_Forge_Frame sequenceFrame{};
    bool sequenceOpen = false;
    uint32_t inputPort = UINT32_MAX;
    uint32_t notifyPort = UINT32_MAX;
};
