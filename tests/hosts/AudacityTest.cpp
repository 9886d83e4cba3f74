// Audacity 3.2 (Debian builds it with LV2 and without VST3) on a private virtual display, driven through
// its scripting module: the built LV2 listed from the build's folder, applied to a file and exported, and
// its own editor in the effect's dialog.

#include "AudacitySession.h"
#include "DisplayWindows.h"
#include "EditorPicture.h"
#include "HostScratch.h"
#include "render/TestAudio.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioBuffer<float> testSignal()
{
    auto audio = TestAudio::sine(2, 48000.0, 1.5, 330.0, 0.2f);
    audio.addFrom(0, 0, TestAudio::burst(1, 0, 48000.0, 1.5, 0.1), 0, 0, audio.getNumSamples());
    audio.addFrom(1, 0, TestAudio::burst(1, 0, 48000.0, 1.5, 0.4), 0, 0, audio.getNumSamples());
    return audio;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool succeeded(const std::string& answer)
{
    return contains(answer, "BatchCommand finished: OK");
}

// Audacity's record of the plug-in: the group of its registry that names the build's URI.
juce::StringPairArray registryEntry(const juce::File& home)
{
    const auto lines = juce::StringArray::fromLines(
        home.getChildFile(".config/audacity/pluginregistry.cfg").loadFileAsString());
    juce::StringPairArray entry;
    const auto at = lines.indexOf("Path=" + juce::String(MOONSIFT_LV2_URI));
    if (at < 0)
        return entry;
    int first = at;
    while (first > 0 && !lines[first - 1].startsWith("["))
        --first;
    for (int i = first; i < lines.size() && !lines[i].startsWith("["); ++i)
        entry.set(lines[i].upToFirstOccurrenceOf("=", false, false),
                  lines[i].fromFirstOccurrenceOf("=", false, false));
    return entry;
}
} // namespace

class AudacityHost : public HostScratch
{
protected:
    void SetUp() override
    {
        HostScratch::SetUp();
        requirePrograms({{"audacity", "audacity"}, {"xdotool", "xdotool"}});
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(std::getenv("DISPLAY"), nullptr)
            << "run on a virtual display (tests/gui/run-on-virtual-display.sh)";
        auto environment = hostEnvironment();
        environment["DISPLAY"] = std::getenv("DISPLAY");
        session = std::make_unique<AudacitySession>(home, environment);
        ASSERT_TRUE(session->isReady()) << session->failure();
    }

    std::map<std::string, std::string> display() const { return {{"DISPLAY", std::getenv("DISPLAY")}}; }

    // Waits up to the time for a visible window with the title to appear (or, with appear false, to go).
    std::string awaitWindow(const std::string& title, bool appear, int seconds) const
    {
        auto window = DisplayWindows::visibleNamed(title, display());
        for (int wait = 0; wait < seconds * 10 && window.empty() == appear; ++wait)
        {
            juce::Thread::sleep(100);
            window = DisplayWindows::visibleNamed(title, display());
        }
        return window;
    }

    std::unique_ptr<AudacitySession> session;
};

TEST_F(AudacityHost, ListsTheBuiltLv2AsAWorkingEffect)
{
    const auto entry = registryEntry(home);
    ASSERT_TRUE(entry.containsKey("Path")) << "Audacity did not register " << MOONSIFT_LV2_URI;
    // The name the build's description gives (an installed copy's differs); in its fresh home and with
    // LV2_PATH naming the build's folder, Audacity looks in no user's ~/.lv2.
    EXPECT_EQ(entry["Name"], "Moonsift");
    EXPECT_EQ(entry["Valid"], "1") << "Audacity found the plug-in incompatible";
    EXPECT_EQ(entry["Enabled"], "1");

    const auto effects = session->send("GetInfo: Type=Commands Format=Brief");
    ASSERT_TRUE(succeeded(effects)) << effects;
    EXPECT_TRUE(contains(effects, "\"Moonsift\"")) << "not among the commands Audacity can script";
}

TEST_F(AudacityHost, AppliedEffectExportsWhatTheRenderToolRenders)
{
    TestAudio::write(file("input.wav"), testSignal(), 48000.0, TestAudio::FileFormat::wavFloat);
    for (const auto& command :
         {"Import2: Filename=" + path("input.wav"), std::string("SelectAll:"), std::string("Moonsift:"),
          "Export2: Filename=" + path("audacity.wav") + " NumChannels=2"})
    {
        const auto answer = session->send(command);
        ASSERT_TRUE(succeeded(answer)) << command << ": " << answer;
    }

    const auto rendered =
        runRenderTool({"--quiet", "--float", "--tail", "0", "--plugin",
                       builtLv2Bundle().getFullPathName().toStdString(), path("input.wav"), path("tool.wav")},
                      hostEnvironment());
    ASSERT_EQ(rendered.exitCode, 0) << rendered.standardError;
    const auto tool = TestAudio::read(file("tool.wav"));
    const auto audacity = TestAudio::read(file("audacity.wav"));
    ASSERT_TRUE(audacity.usesFloatingPointData);
    ASSERT_EQ(audacity.audio.getNumChannels(), 2);
    // Audacity applies an effect to the selection and no further, and does not compensate latency: its
    // export is the tool's output with no tail, sample for sample.
    ASSERT_EQ(audacity.audio.getNumSamples(), tool.audio.getNumSamples());
    EXPECT_LT(TestAudio::largestDifference(audacity.audio, tool.audio), 1.0e-6f);
    EXPECT_GT(TestAudio::rmsLevel(audacity.audio, 0, 48000.0, 0.2, 1.4), -30.0) << "the export is silent";
}

TEST_F(AudacityHost, EffectDialogShowsTheEditor)
{
    // Audacity runs a scripted effect without its dialog: the dialog is opened from the Effect menu, with
    // audio selected, which an effect that changes audio needs.
    TestAudio::write(file("input.wav"), testSignal(), 48000.0, TestAudio::FileFormat::wavFloat);
    for (const auto& command : {"Import2: Filename=" + path("input.wav"), std::string("SelectAll:")})
    {
        const auto answer = session->send(command);
        ASSERT_TRUE(succeeded(answer)) << command << ": " << answer;
    }
    ASSERT_TRUE(session->chooseLastEffectFromMenu()) << "Audacity's Effect menu did not open";
    const auto dialog = awaitWindow("Moonsift", true, 60);
    ASSERT_FALSE(dialog.empty()) << "the Effect menu's last item opened no dialog titled Moonsift";

    // The editor paints its first picture some time after the dialog is mapped: the dialog is photographed
    // until the editor's background is there or the time is up.
    const auto background = EditorPicture::background();
    ASSERT_TRUE(background.isValid());
    // The editor shows 0.96 of the points with its knobs hidden (its default) and 0.91 with them out; a
    // dialog without it, none.
    constexpr float editorShown = 0.75f;
    juce::Image photograph;
    EditorPicture::Found found;
    for (int attempt = 0; attempt < 60 && found.shareShown < editorShown; ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep(1000);
        photograph = DisplayWindows::photograph(DisplayWindows::boundsOf(dialog, display()),
                                                file("screen.png"), display());
        found = EditorPicture::find(photograph, background);
    }
    ASSERT_TRUE(photograph.isValid()) << "the dialog could not be photographed";
    juce::PNGImageFormat().writeImageToStream(photograph, *file("dialog.png").createOutputStream());
    std::cout << "the editor's background: " << found.shareShown << " of its points shown, at "
              << found.at.toString() << " in the dialog" << std::endl;
    EXPECT_GE(found.shareShown, editorShown)
        << "the dialog (" << path("dialog.png") << ") does not show the editor: " << found.shareShown
        << " of its background's points at best, at " << found.at.toString();

    // Escape does not close this dialog once the editor is in it: it is closed by applying the effect, as
    // a user would.
    ASSERT_TRUE(session->applyEffectDialog("Moonsift")) << "the dialog did not close when Apply was pressed";
    EXPECT_TRUE(session->saveAndQuit(file("applied.aup3"))) << "Audacity did not quit";
}
