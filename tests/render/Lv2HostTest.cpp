// The LV2 build as lilv's own tools, which no one here wrote, see it.

#include "RenderFolder.h"
#include "ToolRun.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// lilv looks only where LV2_PATH says: the freshly built bundle's folder, not an installed copy.
std::map<std::string, std::string> builtBundleOnly()
{
    return {{"LV2_PATH", juce::File(MOONSIFT_LV2_PATH).getParentDirectory().getFullPathName().toStdString()}};
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(Lv2Host, Lv2lsFindsThePluginByItsUri)
{
    const auto listed = runProgram({LV2LS_PROGRAM}, builtBundleOnly());
    ASSERT_EQ(listed.exitCode, 0) << listed.standardError;
    EXPECT_EQ(listed.standardOutput, std::string(MOONSIFT_LV2_URI) + "\n");
}

TEST(Lv2Host, Lv2infoListsTheStereoPortsOfTheBuiltBundle)
{
    const auto info = runProgram({LV2INFO_PROGRAM, MOONSIFT_LV2_URI}, builtBundleOnly());
    ASSERT_EQ(info.exitCode, 0) << info.standardError;
    const auto& text = info.standardOutput;

    EXPECT_TRUE(contains(text, "Name:              Moonsift")) << text;
    EXPECT_TRUE(contains(text, "Author:            Crowfen")) << text;
    EXPECT_TRUE(contains(text, "Bundle:            file://" + std::string(MOONSIFT_LV2_PATH))) << text;

    // Two audio inputs and two audio outputs, the left and right of one group each.
    for (const auto* symbol : {"audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2"})
        EXPECT_TRUE(contains(text, std::string("Symbol:      ") + symbol)) << symbol;
    int audioPorts = 0;
    for (size_t at = text.find("lv2core#AudioPort"); at != std::string::npos;
         at = text.find("lv2core#AudioPort", at + 1))
        ++audioPorts;
    EXPECT_EQ(audioPorts, 4);
    EXPECT_TRUE(contains(text, "port-groups#left"));
    EXPECT_TRUE(contains(text, "port-groups#right"));
}

namespace
{
// A JACK server that keeps time by itself (no sound card), private to one test.
class PrivateJackServer
{
public:
    PrivateJackServer()
        : name("moonsift-test-" + std::to_string(getpid())),
          server({JACKD_PROGRAM, "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "1024"},
                 environment())
    {
    }

    std::map<std::string, std::string> environment() const
    {
        return {{"JACK_DEFAULT_SERVER", name}, {"JACK_NO_AUDIO_RESERVATION", "1"}};
    }

    bool waitUntilUp() const { return runClient({JACK_WAIT_PROGRAM, "-w", "-t", "10"}).exitCode == 0; }

    // From now on the server runs its cycles as fast as its clients allow instead of keeping time, so no
    // cycle is ever late, however busy the machine.
    bool freewheel() const { return runClient({JACK_FREEWHEEL_PROGRAM, "y"}).exitCode == 0; }

    bool waitForPort(const std::string& port) const
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (contains(runClient({JACK_LSP_PROGRAM}).standardOutput, port))
                return true;
            juce::Thread::sleep(100);
        }
        return false;
    }

private:
    // Now and then a JACK tool hangs in its own client close after it has done its work; such a run is
    // killed and counts as failed, so the callers' retries go on instead of the test waiting for ever.
    ToolRun runClient(std::vector<std::string> command) const
    {
        command.insert(command.begin(), {"/usr/bin/timeout", "-s", "KILL", "20"});
        return runProgram(command, environment());
    }

    std::string name;
    BackgroundProgram server;
};

juce::AudioBuffer<float> twoTonesAndAMarker()
{
    auto audio = TestAudio::sine(2, 48000.0, 1.0, 330.0, 0.2f);
    const auto right = TestAudio::sine(1, 48000.0, 1.0, 440.0, 0.2f);
    audio.copyFrom(1, 0, right, 0, 0, right.getNumSamples());
    audio.addFrom(0, 0, TestAudio::burst(1, 0, 48000.0, 1.0, 0.1), 0, 0, audio.getNumSamples());
    return audio;
}

int firstSampleAbove(const juce::AudioBuffer<float>& audio, int channel, float level)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::abs(audio.getSample(channel, i)) > level)
            return i;
    return -1;
}

// How much later `late` holds what `early` holds: near the first sound, then to the sample by the
// left channel's marker.
int lagBetween(const juce::AudioBuffer<float>& early, const juce::AudioBuffer<float>& late)
{
    const auto onset = firstSampleAbove(early, 1, 0.05f);
    const auto coarse = firstSampleAbove(late, 1, 0.05f) - onset;
    if (onset < 0 || coarse < 0)
        return -1;
    int best = coarse;
    double bestMatch = -1.0;
    for (int lag = juce::jmax(0, coarse - 512); lag <= coarse + 512; ++lag)
    {
        double match = 0.0;
        for (int i = 2400; i < 14400 && i + lag < late.getNumSamples(); ++i)
            match += early.getSample(0, i) * late.getSample(0, i + lag);
        if (match > bestMatch)
        {
            bestMatch = match;
            best = lag;
        }
    }
    return best;
}
} // namespace

using Lv2HostRender = RenderFolder;

// jalv runs the LV2 build as a JACK client, its usual life in a studio; ecasound plays a file into it
// and records what comes out. (lv2apply and lv2file cannot run it: they offer neither atom ports nor
// the options and bounded-block-length features that JUCE's LV2 plug-ins require.)
TEST_F(Lv2HostRender, JalvUnderJackSoundsLikeTheRenderTool)
{
    const auto source = input("in.wav", twoTonesAndAMarker(), 48000.0);
    const auto rendered = render({"--quiet", "--float", "--tail", "1.5", source}, "tool.wav");

    {
        PrivateJackServer jack;
        ASSERT_TRUE(jack.waitUntilUp()) << "the JACK server did not start";
        auto environment = jack.environment();
        environment.merge(builtBundleOnly());
        const auto client = "moonsift-" + std::to_string(getpid());
        BackgroundProgram jalv({JALV_PROGRAM, "-x", "-n", client, MOONSIFT_LV2_URI}, environment);
        ASSERT_TRUE(jack.waitForPort(client + ":audio_out_2")) << "jalv did not start the plug-in";

        const auto played =
            runProgram({ECASOUND_PROGRAM, "-q", "-f:f32_le,2,48000", "-G:jack,player,notransport", "-a:play",
                        "-i:" + source, "-o:jack," + client, "-a:record", "-i:jack," + client,
                        "-o:" + path("jalv.wav"), "-t:3.5"},
                       jack.environment());
        ASSERT_EQ(played.exitCode, 0) << played.standardError;
    }
    const auto recorded = TestAudio::read(file("jalv.wav"));
    ASSERT_EQ(recorded.audio.getNumChannels(), 2);

    // The recording starts whenever the player did: line it up with the tool's output.
    const auto lag = lagBetween(rendered.audio, recorded.audio);
    ASSERT_GE(lag, 0);
    ASSERT_GE(recorded.audio.getNumSamples() - lag, rendered.audio.getNumSamples());
    juce::AudioBuffer<float> aligned(2, rendered.audio.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
        aligned.copyFrom(channel, 0, recorded.audio, channel, lag, aligned.getNumSamples());

    // Same loudness, 20 ms at a time, wherever the sound is steady: the direct sound and every echo.
    // (At an onset the pitch shifter's frames, which jalv started long before the file, decide
    // where within a few milliseconds the sound appears.)
    constexpr double window = 0.02;
    for (int channel = 0; channel < 2; ++channel)
        for (double from = window; from + 2 * window < 2.4; from += window)
        {
            const auto level = [&](const juce::AudioBuffer<float>& audio, double start)
            { return TestAudio::rmsLevel(audio, channel, 48000.0, start, start + window); };
            const auto expected = level(rendered.audio, from);
            const auto steady = std::abs(level(rendered.audio, from - window) - expected) < 3.0 &&
                                std::abs(level(rendered.audio, from + window) - expected) < 3.0;
            if (expected > -50.0 && steady)
            {
                EXPECT_NEAR(level(aligned, from), expected, 1.5)
                    << "channel " << channel << " at " << from << " s";
            }
        }
    // And the same tones: each side a fifth up, the default transposition.
    for (const auto& [channel, frequency] : {std::pair{0, 495.0}, std::pair{1, 660.0}})
        EXPECT_NEAR(TestAudio::levelAt(aligned, channel, 48000.0, frequency, 0.3, 0.6),
                    TestAudio::levelAt(rendered.audio, channel, 48000.0, frequency, 0.3, 0.6), 1.0);
}
