// The built LV2 plug-in instantiated through lilv with the options each host really sends (logged from
// Audacity 3.2.4, Ardour 7.3 and jalv 1.6.6 on Debian 12), and with options missing or malformed: every
// list instantiates, and the plug-in then sounds exactly as it does with the plain list jalv sends.

#include "BuiltLv2Plugin.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const std::string maxBlockLength = LV2_BUF_SIZE__maxBlockLength;
const std::string minBlockLength = LV2_BUF_SIZE__minBlockLength;
const std::string nominalBlockLength = LV2_BUF_SIZE__nominalBlockLength;
const std::string sequenceSize = LV2_BUF_SIZE__sequenceSize;
const std::string sampleRateKey = LV2_PARAMETERS__sampleRate;

std::vector<HostOption> jalvOptions()
{
    return {floatOption(sampleRateKey, float(sampleRate)), intOption(minBlockLength, 1024),
            intOption(maxBlockLength, 1024), intOption(sequenceSize, 32768),
            floatOption(LV2_UI__updateRate, 25.0f)};
}

// Its block lengths are size_t values typed atom:Int.
std::vector<HostOption> audacityOptions()
{
    return {intOption(sequenceSize, 8192), wideIntOption(minBlockLength, 1),
            wideIntOption(maxBlockLength, 1048576), wideIntOption(nominalBlockLength, 1048576),
            floatOption(sampleRateKey, float(sampleRate))};
}

// Its window id is typed atom:Long but 4 bytes long.
std::vector<HostOption> ardourOptions()
{
    auto windowId = longOption("http://kxstudio.sf.net/ns/lv2ext/props#TransientWindowId", 0);
    windowId.bytes.resize(4);
    return {intOption(minBlockLength, 1),
            intOption(maxBlockLength, 8192),
            intOption(sequenceSize, 8192),
            floatOption(sampleRateKey, float(sampleRate)),
            intOption(nominalBlockLength, 1024),
            intOption("http://ardour.org/lv2/threads/#schedPolicy", 1),
            intOption("http://ardour.org/lv2/threads/#schedPriority", 77),
            intOption(LV2_UI__backgroundColor, 255),
            intOption(LV2_UI__foregroundColor, -1),
            intOption("http://lv2plug.in/ns/extensions/ui#contrastingColor", 872363007),
            floatOption(LV2_UI__scaleFactor, 1.0f),
            boolOption("http://ardour.org/lv2/theme/#styleBoxy", false),
            boolOption("http://ardour.org/lv2/theme/#styleFlat", false),
            windowId};
}

// jalv's list with its maximum block length replaced.
std::vector<HostOption> withMaxBlockLength(HostOption replacement)
{
    auto options = jalvOptions();
    options[2] = replacement;
    return options;
}

HostOption sized(HostOption option, size_t bytes)
{
    option.bytes.resize(bytes);
    return option;
}

HostOption withoutValue(HostOption option)
{
    option.hasValue = false;
    return option;
}

struct OptionsCase
{
    const char* name;
    std::optional<std::vector<HostOption>> options; // empty: the host offers no options feature
};

void PrintTo(const OptionsCase& optionsCase, std::ostream* stream)
{
    *stream << optionsCase.name;
}

const OptionsCase optionsCases[] = {
    {"Audacity", audacityOptions()},
    {"Ardour", ardourOptions()},
    {"Jalv", jalvOptions()},
    {"NoOptionsFeature", std::nullopt},
    {"EmptyList", std::vector<HostOption>{}},
    {"NoMaxBlockLength",
     std::vector<HostOption>{intOption(nominalBlockLength, 1024), intOption(sequenceSize, 8192)}},
    {"MaxBlockLengthAsLong", withMaxBlockLength(longOption(maxBlockLength, 1024))},
    {"MaxBlockLengthAsFourByteLong", withMaxBlockLength(sized(longOption(maxBlockLength, 1024), 4))},
    {"MaxBlockLengthAsFloat", withMaxBlockLength(floatOption(maxBlockLength, 1024.0f))},
    {"MaxBlockLengthAsDouble", withMaxBlockLength(doubleOption(maxBlockLength, 1024.0))},
    {"MaxBlockLengthOfTwoBytes", withMaxBlockLength(sized(intOption(maxBlockLength, 1024), 2))},
    {"MaxBlockLengthAsString",
     withMaxBlockLength({maxBlockLength, "http://lv2plug.in/ns/ext/atom#String", {'1', '0', '2', '4', 0}})},
    {"MaxBlockLengthWithoutValue", withMaxBlockLength(withoutValue(intOption(maxBlockLength, 1024)))},
    {"MaxBlockLengthZero", withMaxBlockLength(intOption(maxBlockLength, 0))},
    {"MaxBlockLengthNegative", withMaxBlockLength(intOption(maxBlockLength, -512))},
    {"MaxBlockLengthFractional", withMaxBlockLength(doubleOption(maxBlockLength, 1024.5))},
    {"MaxBlockLengthNotANumber", withMaxBlockLength(doubleOption(maxBlockLength, std::nan("")))},
    {"MaxBlockLengthHuge", withMaxBlockLength(longOption(maxBlockLength, int64_t{1} << 40))},
    {"SampleRateAsDouble",
     std::vector<HostOption>{doubleOption(sampleRateKey, sampleRate), intOption(maxBlockLength, 1024)}},
};

// Two tones, one a side, and a click: enough for the pitch shifter and the echoes to show.
StereoAudio testInput()
{
    const auto length = size_t(sampleRate);
    StereoAudio input(2, std::vector<float>(length));
    for (size_t i = 0; i < length; ++i)
    {
        const auto time = double(i) / sampleRate;
        input[0][i] = float(0.3 * std::sin(2.0 * M_PI * 330.0 * time));
        input[1][i] = float(0.3 * std::sin(2.0 * M_PI * 440.0 * time));
    }
    input[0][2400] += 0.5f;
    return input;
}

double rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (auto sample : samples)
        sum += double(sample) * sample;
    return std::sqrt(sum / double(samples.size()));
}

class Lv2HostOptions : public testing::TestWithParam<OptionsCase>
{
protected:
    void SetUp() override { ASSERT_NE(built.plugin(), nullptr) << built.whyMissing(); }

    std::optional<RunResult> run(const std::optional<std::vector<HostOption>>& options)
    {
        if (!options)
            return instantiateAndRun(built, nullptr, sampleRate, input, blockSize);
        const HostOptionList list(built, *options);
        return instantiateAndRun(built, list.list(), sampleRate, input, blockSize);
    }

    BuiltLv2Plugin built;
    const StereoAudio input = testInput();
};
} // namespace

TEST_F(Lv2HostOptions, JalvsListGivesTheEffectAndItsLatency)
{
    const auto reference = run(jalvOptions());
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->reportedLatency, 512.0f);
    for (size_t channel = 0; channel < 2; ++channel)
    {
        EXPECT_GT(rms(reference->output[channel]), 0.05) << "channel " << channel;
        float largestChange = 0.0f;
        for (size_t i = 0; i < input[channel].size(); ++i)
            largestChange =
                std::max(largestChange, std::abs(reference->output[channel][i] - input[channel][i]));
        EXPECT_GT(largestChange, 0.1f) << "channel " << channel << " came out as it went in";
    }
}

TEST_P(Lv2HostOptions, InstantiatesAndSoundsAsWithJalvsList)
{
    const auto reference = run(jalvOptions());
    ASSERT_TRUE(reference);
    const auto result = run(GetParam().options);
    ASSERT_TRUE(result) << "the plug-in refused to instantiate";
    EXPECT_EQ(result->reportedLatency, reference->reportedLatency);
    for (size_t channel = 0; channel < 2; ++channel)
        EXPECT_EQ(result->output[channel], reference->output[channel]) << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P(HostLists, Lv2HostOptions, testing::ValuesIn(optionsCases),
                         [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });
