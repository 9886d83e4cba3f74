#include "HostOptions.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
struct Urids
{
    explicit Urids(const LV2_URID_Map& map)
        : atomInt(mapped(map, LV2_ATOM__Int)), atomLong(mapped(map, LV2_ATOM__Long)),
          atomBool(mapped(map, LV2_ATOM__Bool)), atomFloat(mapped(map, LV2_ATOM__Float)),
          atomDouble(mapped(map, LV2_ATOM__Double)),
          maxBlockLength(mapped(map, LV2_BUF_SIZE__maxBlockLength)),
          minBlockLength(mapped(map, LV2_BUF_SIZE__minBlockLength)),
          nominalBlockLength(mapped(map, LV2_BUF_SIZE__nominalBlockLength)),
          sequenceSize(mapped(map, LV2_BUF_SIZE__sequenceSize)),
          sampleRate(mapped(map, LV2_PARAMETERS__sampleRate)), scaleFactor(mapped(map, LV2_UI__scaleFactor)),
          updateRate(mapped(map, LV2_UI__updateRate))
    {
    }

    static LV2_URID mapped(const LV2_URID_Map& map, const char* uri) { return map.map(map.handle, uri); }

    bool isIntegerOption(LV2_URID key) const
    {
        return key == maxBlockLength || key == minBlockLength || key == nominalBlockLength ||
               key == sequenceSize;
    }

    bool isRealOption(LV2_URID key) const
    {
        return key == sampleRate || key == scaleFactor || key == updateRate;
    }

    const LV2_URID atomInt, atomLong, atomBool, atomFloat, atomDouble;
    const LV2_URID maxBlockLength, minBlockLength, nominalBlockLength, sequenceSize;
    const LV2_URID sampleRate, scaleFactor, updateRate;
};

template <typename Number> double read(const void* value)
{
    Number number;
    std::memcpy(&number, value, sizeof number);
    return static_cast<double>(number);
}

// The number an option holds, whichever numeric atom type and width the host wrote it in.
std::optional<double> numberIn(const LV2_Options_Option& option, const Urids& urids)
{
    const auto type = option.type;
    if (type == urids.atomInt || type == urids.atomLong || type == urids.atomBool)
    {
        if (option.size == sizeof(int32_t))
            return read<int32_t>(option.value);
        if (option.size == sizeof(int64_t))
            return read<int64_t>(option.value);
    }
    if (type == urids.atomFloat || type == urids.atomDouble)
    {
        if (option.size == sizeof(float))
            return read<float>(option.value);
        if (option.size == sizeof(double))
            return read<double>(option.value);
    }
    return std::nullopt;
}

// A count: a finite whole number of at least `lowest`, lowered to `highest` when larger.
std::optional<int32_t> countIn(const LV2_Options_Option& option, const Urids& urids, double lowest,
                               int32_t highest)
{
    const auto number = numberIn(option, urids);
    if (!number || !std::isfinite(*number) || *number != std::round(*number) || *number < lowest)
        return std::nullopt;
    return static_cast<int32_t>(std::min(*number, double(highest)));
}

std::optional<float> positiveNumberIn(const LV2_Options_Option& option, const Urids& urids)
{
    const auto number = numberIn(option, urids);
    if (!number || !std::isfinite(*number) || *number <= 0.0 ||
        *number > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*number);
}
} // namespace

Lv2HostOptions::Lv2HostOptions(const LV2_Options_Option* hostOptions, const LV2_URID_Map& map)
{
    const Urids urids(map);

    // The list ends at its all-zero option; the framework also stops at the first option without a value, so
    // nothing past one is read here either.
    std::vector<LV2_Options_Option> given;
    for (auto* option = hostOptions; option != nullptr && option->key != 0 && option->value != nullptr;
         ++option)
        given.push_back(*option);

    // Every pointer into values is taken after this, and values never grows past it.
    values.reserve(given.size() + 1);
    options.reserve(given.size() + 2);

    std::optional<int32_t> maxBlockLength;
    int32_t largestOtherBlockLength = 0;
    for (auto option : given)
    {
        if (urids.isIntegerOption(option.key))
        {
            const auto lowest = option.key == urids.maxBlockLength ? 1.0 : 0.0;
            const auto highest =
                option.key == urids.sequenceSize ? std::numeric_limits<int32_t>::max() : largestBlockLength;
            const auto number = countIn(option, urids, lowest, highest);
            if (!number)
                continue;
            if (option.key == urids.maxBlockLength)
                maxBlockLength = number;
            else if (option.key != urids.sequenceSize)
                largestOtherBlockLength = std::max(largestOtherBlockLength, *number);
            values.push_back({});
            values.back().integer = *number;
            option.type = urids.atomInt;
            option.size = sizeof(int32_t);
            option.value = &values.back().integer;
        }
        else if (urids.isRealOption(option.key))
        {
            const auto number = positiveNumberIn(option, urids);
            if (!number)
                continue;
            values.push_back({});
            values.back().real = *number;
            option.type = urids.atomFloat;
            option.size = sizeof(float);
            option.value = &values.back().real;
        }
        options.push_back(option);
    }

    if (!maxBlockLength)
    {
        values.push_back({});
        values.back().integer = std::max(defaultMaxBlockLength, largestOtherBlockLength);
        options.push_back({LV2_OPTIONS_INSTANCE, 0, urids.maxBlockLength, sizeof(int32_t), urids.atomInt,
                           &values.back().integer});
    }
    options.push_back({});
}
