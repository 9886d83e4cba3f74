#pragma once

#include <array>
#include <cstdint>

// What a host must see of Moonsift, written out independently of the build's own identity settings (the
// version alone comes from the project's VERSION file, through the check's build).
namespace Expected
{
inline constexpr const char* vendor = "Crowfen";
inline constexpr const char* pluginName = "Moonsift";
inline constexpr const char* version = MOONSIFT_VERSION_STRING;
// The fixed file version of the Windows version resource: major and minor, then patch and a zero build.
inline constexpr uint32_t fileVersionHigh = (MOONSIFT_VERSION_MAJOR << 16) | MOONSIFT_VERSION_MINOR;
inline constexpr uint32_t fileVersionLow = MOONSIFT_VERSION_PATCH << 16;
// The VST3 SDK inside JUCE 7.0.5 names itself so; the framework fills this field in.
inline constexpr const char* sdkVersion = "VST 3.7.2";
inline constexpr const char* subCategories = "Fx";
inline constexpr int32_t factoryFlagsUnicode = 16;
inline constexpr int32_t manyInstances = 0x7FFFFFFF;

struct ClassEntry
{
    const char* category;
    // The class ID as a host receives it: on Windows in the COM layout (the first word little-endian,
    // the next two half-words little-endian, the last eight bytes in order), elsewhere big-endian.
    std::array<uint8_t, 16> windowsBytes;
    std::array<uint8_t, 16> otherBytes;
};

// ABCDEF01 9182FAEB 4D616E75 45786172 and ABCDEF01 1234ABCD 4D616E75 45786172: "Manu" and "Exar" in
// the last two words.
inline constexpr std::array<ClassEntry, 2> classes{{
    {"Audio Module Class",
     {0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA, 0x4D, 0x61, 0x6E, 0x75, 0x45, 0x78, 0x61, 0x72},
     {0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x4D, 0x61, 0x6E, 0x75, 0x45, 0x78, 0x61, 0x72}},
    {"Component Controller Class",
     {0x01, 0xEF, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB, 0x4D, 0x61, 0x6E, 0x75, 0x45, 0x78, 0x61, 0x72},
     {0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x4D, 0x61, 0x6E, 0x75, 0x45, 0x78, 0x61, 0x72}},
}};

inline const std::array<uint8_t, 16>& classIdBytes(const ClassEntry& entry)
{
#if defined(_WIN32)
    return entry.windowsBytes;
#else
    return entry.otherBytes;
#endif
}

// A parameter as a host sees it: its title, its range and default as the plug-in writes them, and its
// step count (0 for a continuous parameter; one less than the number of values it takes otherwise).
struct Parameter
{
    const char* title;
    double minimum;
    double maximum;
    const char* minimumText;
    const char* maximumText;
    const char* defaultText;
    int32_t stepCount;
};

inline constexpr std::array<Parameter, 11> parameters{{
    {"Balance", 0.3, 0.7, "0.30", "0.70", "0.50", 0},
    {"Delay", 0.4, 2.0, "0.40", "2.00", "0.60", 0},
    {"Feedback", 0.0, 0.9, "0.00", "0.90", "0.70", 0},
    {"Lfo", 0.0, 1.0, "0.00", "1.00", "0.80", 0},
    {"Frequency", 0.0, 5.0, "0.00", "5.00", "2.00", 0},
    {"Mix", 0.0, 1.0, "0.00", "1.00", "0.50", 0},
    {"PitchLeft", -12.0, 12.0, "-12", "12", "7", 24},
    {"PitchRight", -12.0, 12.0, "-12", "12", "7", 24},
    {"Bypass", 0.0, 1.0, "0", "1", "0", 1},
    {"ShowKnobs", 0.0, 1.0, "0", "1", "0", 1},
    {"Presets", 1.0, 10.0, "1", "10", "1", 9},
}};

inline constexpr int parameterCountWithWrapperBypass = 12;
} // namespace Expected
