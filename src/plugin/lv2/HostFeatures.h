#pragma once

#include "HostOptions.h"

#include <lv2/core/lv2.h>

#include <optional>
#include <vector>

// A host's feature list as the framework's LV2 client is given it: the same features, but for the options,
// which Lv2HostOptions rewrites (and which are added when the host offers none). The framework reads the
// options only while it instantiates, so this lives no longer than the instantiate call.
class Lv2HostFeatures
{
public:
    // hostFeatures may be null. Without a URID map there is nothing to rewrite with, and the host's list is
    // passed on as it is for the framework to refuse.
    explicit Lv2HostFeatures(const LV2_Feature* const* hostFeatures);

    Lv2HostFeatures(const Lv2HostFeatures&) = delete;
    Lv2HostFeatures& operator=(const Lv2HostFeatures&) = delete;

    // Null-terminated, as LV2 requires.
    const LV2_Feature* const* list() const { return features.data(); }

private:
    std::optional<Lv2HostOptions> options;
    LV2_Feature optionsFeature{};
    std::vector<const LV2_Feature*> features;
};
