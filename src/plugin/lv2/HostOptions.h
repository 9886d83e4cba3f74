#pragma once

#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <vector>

// A host's LV2 options rewritten into the one form the framework's LV2 client reads. JUCE 7.0.5 takes a
// number only when its type and size agree (an atom:Int of 4 bytes, an atom:Long of 8, ...) and refuses to
// instantiate when bufsz:maxBlockLength cannot be read that way, or is missing. Audacity 3.2 sends its block
// lengths (size_t values) typed atom:Int but 8 bytes long, so JUCE alone refuses it. Here every block
// length and the sequence size become a 4-byte atom:Int and every rate or scale a 4-byte atom:Float, from
// whatever integer or floating-point form, of 4 or 8 bytes, the host gave; an option that cannot be read is
// left out, and a missing or unreadable maxBlockLength is given a default. Other options pass as they are.
class Lv2HostOptions
{
public:
    // Used when the host names no readable maximum block length and no larger nominal or minimum one.
    static constexpr int32_t defaultMaxBlockLength = 8192;
    // The framework allocates its buffers for the maximum block length at once: a longer one is lowered to
    // this (Audacity 3.2 names 1048576 and runs far shorter blocks).
    static constexpr int32_t largestBlockLength = 1 << 24;

    // hostOptions may be null, as when the host offers no options feature.
    Lv2HostOptions(const LV2_Options_Option* hostOptions, const LV2_URID_Map& map);

    // The rewritten list, ended by an all-zero option as LV2 requires; it lives as long as this object.
    const LV2_Options_Option* list() const { return options.data(); }

private:
    union Value
    {
        int32_t integer;
        float real;
    };

    std::vector<Value> values;
    std::vector<LV2_Options_Option> options;
};
