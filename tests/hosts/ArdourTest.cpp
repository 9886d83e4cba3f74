// Ardour 7 headless (its Lua session tool on the Dummy backend) with the built LV2 and VST3: the plug-in
// listed from the build's folders, its bounce, and its parameters as Ardour reads them, saved and reopened.

#include "ArdourSession.h"
#include "HostScratch.h"
#include "plugin/Parameters.h"
#include "render/TestAudio.h"
#include "support/SoundMeasures.h"

#include <gtest/gtest.h>

namespace
{
struct Format
{
    const char* type;
    const char* id;          // what Ardour loads it by
    bool normalisedControls; // a VST3's controls read 0 to 1; an LV2's properties read in their own units
    // Ardour 7.3 keeps its own copy of an LV2 property's value, 0 until Ardour sets it, and takes no notice
    // of the values the plug-in announces on its notify port (the lilv suite checks those): there only what
    // Ardour set itself reads true.
    bool readsThePluginsValues;
    // Before a bounce Ardour 7.3 resets a VST3 (the wrapper prepares it again) but runs an LV2 on as it has
    // been running since the session started, never deactivating it: the swept filter is then wherever the
    // engine's time has taken it, so the LV2's bounce keeps the render's sound, not its waveform.
    bool bounceStartsAfresh;
    juce::File (*bundle)();
};

const Format lv2{"lv2", MOONSIFT_LV2_URI, false, false, false, builtLv2Bundle};
const Format vst3{"vst3", "Moonsift", true, true, true, builtVst3Bundle};

void PrintTo(const Format& format, std::ostream* stream)
{
    *stream << format.type;
}

std::string nameOf(const ::testing::TestParamInfo<Format>& info)
{
    return info.param.type;
}

// Ardour's take of the session is this long; the test's file, padded with silence, takes its place.
constexpr double takeSeconds = 2.5;
constexpr int reportedLatency = 512;

juce::AudioBuffer<float> testSignal()
{
    auto audio = TestAudio::sine(2, 48000.0, 1.0, 330.0, 0.2f);
    audio.addFrom(0, 0, TestAudio::burst(1, 0, 48000.0, 1.0, 0.1), 0, 0, audio.getNumSamples());
    audio.addFrom(1, 0, TestAudio::burst(1, 0, 48000.0, 1.0, 0.4), 0, 0, audio.getNumSamples());
    return audio;
}

const ParameterSpec& spec(const std::string& name)
{
    for (const auto& parameter : parameterTable)
        if (name == parameter.name)
            return parameter;
    throw std::runtime_error("no parameter " + name);
}
} // namespace

class ArdourHost : public HostScratch, public ::testing::WithParamInterface<Format>
{
protected:
    void SetUp() override
    {
        HostScratch::SetUp();
        requirePrograms({{"ardour7-lua", "ardour"}});
        if (IsSkipped() || HasFatalFailure())
            return;
        session.emplace(file("session"), hostEnvironment());
        // Ardour's configuration in the fresh home: VST3s from the build's folder besides its own defaults
        // (~/.vst3, which is empty here, and the system's folders, which the tests check did not serve).
        const auto configuration = home.getChildFile(".config/ardour7/config");
        ASSERT_TRUE(configuration.getParentDirectory().createDirectory());
        ASSERT_TRUE(configuration.replaceWithText(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
            "    <Option name=\"plugin-path-vst3\" value=\"" +
            builtVst3Bundle().getParentDirectory().getFullPathName() + "\"/>\n  </Config>\n</Ardour>\n"));
        if (GetParam().normalisedControls)
        {
            const auto scan = session->scanVst3(builtVst3Bundle());
            ASSERT_EQ(scan.exitCode, 0) << scan.standardOutput << scan.standardError;
        }
        const auto recorded = session->record(takeSeconds);
        ASSERT_TRUE(recorded.succeeded()) << recorded.run.standardOutput << recorded.run.standardError;
    }

    ArdourSession::Report insertMoonsift() const
    {
        auto inserted = session->insert(GetParam().type, GetParam().id);
        EXPECT_TRUE(inserted.succeeded()) << inserted.run.standardOutput << inserted.run.standardError;
        return inserted;
    }

    // A parameter's value in its own units, from what Ardour read.
    std::optional<double> plainValue(const ArdourSession::Report& report, const std::string& name) const
    {
        const auto read = report.value(name);
        if (!read || !GetParam().normalisedControls)
            return read;
        const auto& parameter = spec(name);
        return parameter.minimum + *read * (parameter.maximum - parameter.minimum);
    }

    void expectValues(const ArdourSession::Report& report, const std::map<std::string, double>& changed,
                      const std::string& when) const
    {
        ASSERT_TRUE(report.succeeded()) << report.run.standardOutput << report.run.standardError;
        for (const auto& parameter : parameterTable)
        {
            const auto found = changed.find(parameter.name);
            if (found == changed.end() && !GetParam().readsThePluginsValues)
                continue;
            const auto expected = found != changed.end() ? found->second : (double)parameter.defaultValue;
            const auto read = plainValue(report, parameter.name);
            ASSERT_TRUE(read.has_value()) << parameter.name << " is not among Ardour's controls " << when;
            EXPECT_NEAR(*read, expected, 1.0e-4) << parameter.name << " " << when;
        }
    }

    std::optional<ArdourSession> session;
};

TEST_P(ArdourHost, ListsAndLoadsTheBuiltPluginAndNoOther)
{
    const auto inserted = insertMoonsift();
    ASSERT_TRUE(inserted.succeeded());

    std::vector<ArdourSession::Listed> ofThisFormat;
    for (const auto& listed : inserted.listed)
        if (listed.type == GetParam().type)
            ofThisFormat.push_back(listed);
    ASSERT_EQ(ofThisFormat.size(), 1u) << inserted.run.standardOutput;
    EXPECT_EQ(ofThisFormat.front().name, "Moonsift");
    if (GetParam().normalisedControls)
    {
        EXPECT_TRUE(juce::File(ofThisFormat.front().path).isAChildOf(builtVst3Bundle()))
            << ofThisFormat.front().path;
    }
    else
    {
        EXPECT_EQ(ofThisFormat.front().uniqueId, MOONSIFT_LV2_URI);
        EXPECT_EQ(ArdourSession::lv2BundleScanned(home),
                  "file://" + builtLv2Bundle().getFullPathName().toStdString() + "/");
    }
    EXPECT_EQ(inserted.insertedName, "Moonsift");
    EXPECT_EQ(inserted.latency, reportedLatency);
}

TEST_P(ArdourHost, BounceEqualsTheRenderToolAfterTheReportedLatency)
{
    const auto takes = session->soundFiles("Take1");
    ASSERT_EQ(takes.size(), 2) << "Ardour recorded no stereo take";
    const auto takeLength = TestAudio::read(takes[0]).audio.getNumSamples();
    const auto signal = testSignal();
    ASSERT_GT(takeLength, signal.getNumSamples() + 48000);

    // The test's file, padded to the take's length, in place of each side of the take.
    juce::AudioBuffer<float> padded(2, takeLength);
    padded.clear();
    for (int channel = 0; channel < 2; ++channel)
    {
        padded.copyFrom(channel, 0, signal, channel, 0, signal.getNumSamples());
        juce::AudioBuffer<float> side(1, takeLength);
        side.copyFrom(0, 0, padded, channel, 0, takeLength);
        TestAudio::write(takes[channel], side, 48000.0, TestAudio::FileFormat::wavFloat);
    }
    TestAudio::write(file("input.wav"), padded, 48000.0, TestAudio::FileFormat::wavFloat);

    ASSERT_TRUE(insertMoonsift().succeeded());
    const auto bounced = session->bounce("bounced");
    ASSERT_TRUE(bounced.succeeded()) << bounced.run.standardOutput << bounced.run.standardError;
    const auto sides = session->soundFiles("bounced");
    ASSERT_EQ(sides.size(), 2) << "the bounce did not write a stereo pair";
    juce::AudioBuffer<float> ardour(2, TestAudio::read(sides[0]).audio.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto side = TestAudio::read(sides[channel]).audio;
        ASSERT_EQ(side.getNumSamples(), ardour.getNumSamples());
        ardour.copyFrom(channel, 0, side, 0, 0, side.getNumSamples());
    }

    const auto rendered = runRenderTool({"--quiet", "--float", "--tail", "0", "--plugin",
                                         GetParam().bundle().getFullPathName().toStdString(),
                                         path("input.wav"), path("tool.wav")},
                                        hostEnvironment());
    ASSERT_EQ(rendered.exitCode, 0) << rendered.standardError;
    const auto tool = TestAudio::read(file("tool.wav")).audio;
    ASSERT_EQ(ardour.getNumChannels(), 2);
    ASSERT_EQ(tool.getNumSamples(), takeLength);

    // Ardour compensates the latency the plug-in reports: its bounce is the tool's output without the
    // first 512 samples.
    const auto compared = juce::jmin(ardour.getNumSamples(), takeLength - reportedLatency);
    ASSERT_GT(compared, signal.getNumSamples());
    EXPECT_GT(TestAudio::rmsLevel(ardour, 0, 48000.0, 0.2, 0.8), -30.0) << "the bounce is silent";
    if (!GetParam().bounceStartsAfresh)
    {
        // Where the sweep stands shifts the level of each moment a little, but not the sound as a whole.
        juce::AudioBuffer<float> bounce(2, compared), render(2, compared);
        for (int channel = 0; channel < 2; ++channel)
        {
            bounce.copyFrom(channel, 0, ardour, channel, 0, compared);
            render.copyFrom(channel, 0, tool, channel, reportedLatency, compared);
            EXPECT_NEAR(measures::toDb(std::pow(bounce.getRMSLevel(channel, 0, compared), 2.0)),
                        measures::toDb(std::pow(render.getRMSLevel(channel, 0, compared), 2.0)), 1.0)
                << "channel " << channel;
            const auto bouncedLevels = measures::windowLevelsDb(bounce, channel, 48000.0);
            const auto renderedLevels = measures::windowLevelsDb(render, channel, 48000.0);
            int heard = 0;
            for (size_t window = 0; window < renderedLevels.size(); ++window)
                if (renderedLevels[window] > -60.0)
                {
                    ++heard;
                    EXPECT_NEAR(bouncedLevels[window], renderedLevels[window], 3.0)
                        << "channel " << channel << ", window " << window;
                }
            EXPECT_GT(heard, 40) << "channel " << channel;
        }
        return;
    }
    int differing = 0;
    int firstDifference = -1;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < compared; ++i)
            if (std::abs(ardour.getSample(channel, i) - tool.getSample(channel, i + reportedLatency)) >
                1.0e-6f)
            {
                if (differing++ == 0)
                    firstDifference = i;
            }
    EXPECT_EQ(differing, 0) << "first at sample " << firstDifference << " of " << compared << ": Ardour "
                            << ardour.getSample(0, juce::jmax(0, firstDifference)) << ", the tool "
                            << tool.getSample(0, juce::jmax(0, firstDifference) + reportedLatency);
}

TEST_P(ArdourHost, ControlsReadTheTrueValuesAfterASetAndAReload)
{
    // Ardour asks for the state as it inserts the plug-in, before it prepares it: the preset an instance
    // remembers from the start, the first, is saved (and so reads) as Presets 2.
    const std::map<std::string, double> asInserted{{"Presets", 2.0}};
    expectValues(insertMoonsift(),
                 GetParam().readsThePluginsValues ? asInserted : std::map<std::string, double>{},
                 "once inserted");

    const auto delay = 1.0;
    const auto& delaySpec = spec("Delay");
    const auto asRead = GetParam().normalisedControls
                            ? (delay - delaySpec.minimum) / (delaySpec.maximum - delaySpec.minimum)
                            : delay;
    auto afterSet = GetParam().readsThePluginsValues ? asInserted : std::map<std::string, double>{};
    afterSet["Delay"] = delay;
    expectValues(session->set("Delay", asRead), afterSet, "after Delay is set");
    // Ardour 7.3 starts its copy of an LV2 property at 0 again when it opens a session, though the plug-in's
    // own saved state brings the value back (the lilv suite restores it): only a VST3's reads true there.
    if (GetParam().readsThePluginsValues)
        expectValues(session->show(), afterSet, "after the session is saved and opened again");
}

INSTANTIATE_TEST_SUITE_P(Formats, ArdourHost, ::testing::Values(lv2, vst3), nameOf);
