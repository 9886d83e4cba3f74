#include "HostFeatures.h"

#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>

namespace
{
const void* dataOf(const LV2_Feature* const* features, const char* uri)
{
    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}
} // namespace

Lv2HostFeatures::Lv2HostFeatures(const LV2_Feature* const* hostFeatures)
{
    const auto* map = static_cast<const LV2_URID_Map*>(dataOf(hostFeatures, LV2_URID__map));
    if (map != nullptr)
    {
        options.emplace(static_cast<const LV2_Options_Option*>(dataOf(hostFeatures, LV2_OPTIONS__options)),
                        *map);
        optionsFeature = {LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options->list())};
        features.push_back(&optionsFeature);
    }
    for (auto* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
        if (map == nullptr || std::strcmp((*feature)->URI, LV2_OPTIONS__options) != 0)
            features.push_back(*feature);
    features.push_back(nullptr);
}
