// Opens the built VST3's editor in a real window the way a host does, clicks the show-knobs cog with the
// desktop's tools and checks from photographs of the screen that the eight knobs appeared with their
// readouts, also when the host has not processed a block before opening the window, and that a state saved
// with the knobs shown, restored while the window is open, shows them the same way. The program is a
// JUCE GUI application, like a host: that is what gives it Xlib's thread support and JUCE's X error handlers,
// without which the first harmless X error (JUCE asks for WM_STATE, which only a window manager sets) would
// end it.
//
// Usage: moonsift_editor_window_test <Moonsift.vst3> <photograph.png> [--before-any-block |
// --restore-shown-knobs]

#include "DesktopTools.h"
#include "DrawnText.h"
#include "KnobRings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Where the host puts the window, and where the window's parts are, in window pixels.
const juce::Point<int> windowOrigin{40, 40};
const juce::Point<int> showKnobsCogCentre{685, 368};
const juce::Point<int> knobTopLefts[] = {{45, 120},  {140, 120}, {45, 200},  {140, 200},
                                         {522, 120}, {617, 120}, {522, 200}, {617, 200}};

// The readouts of a fresh instance, whose parameters are at their defaults, in ghost white Arial 10 bold.
struct Readout
{
    const char* text;
    juce::Rectangle<float> area;
};
const Readout defaultReadouts[] = {
    {"CENTRE", {37, 250, 80, 30}},           {"DELAY: 0.60", {515, 170, 80, 30}},
    {"FEEDBACK: 0.70", {611, 170, 80, 30}},  {"PITCH L: 7", {37, 170, 80, 30}},
    {"PITCH R: 7", {133, 170, 80, 30}},      {"LFO: 0.80", {514, 250, 80, 30}},
    {"FREQUENCY: 2.00", {611, 250, 80, 30}}, {"MIX: 0.50", {132, 250, 80, 30}},
};
// A knob's picture may overlap the top of the glyphs of the readout under it.
constexpr float shownReadoutShare = 0.9f;
constexpr float strayReadoutShare = 0.05f;

// Time for the window to open and paint (the animated background is decoded first), and for the click to
// show; a busy machine gets a few more looks before the test gives up.
constexpr int settleMs = 3000;
constexpr int afterClickMs = 1500;
constexpr int looksAfterClick = 5;

class EditorWindowTest : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "moonsift_editor_window_test"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        const auto arguments = getCommandLineParameterArray();
        const auto beforeAnyBlock = arguments.size() == 3 && arguments[2] == "--before-any-block";
        restoreShownKnobs = arguments.size() == 3 && arguments[2] == "--restore-shown-knobs";
        if (arguments.size() != 2 && !beforeAnyBlock && !restoreShownKnobs)
            return fail("usage: moonsift_editor_window_test <Moonsift.vst3> "
                        "<photograph.png> [--before-any-block | --restore-shown-knobs]");
        photographFile = juce::File(arguments[1]);

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, arguments[0]);
        if (found.isEmpty())
            return fail("no plug-in in " + arguments[0]);
        juce::String error;
        plugin = format.createInstanceFromDescription(*found.getFirst(), sampleRate, blockSize, error);
        if (plugin == nullptr)
            return fail("the plug-in did not load: " + error);
        if (restoreShownKnobs)
        {
            // A session saved with the knobs shown: the host switched the setting on and prepared the
            // instance, which takes the setting from its parameter.
            auto session =
                format.createInstanceFromDescription(*found.getFirst(), sampleRate, blockSize, error);
            if (session == nullptr)
                return fail("the plug-in did not load: " + error);
            for (auto* parameter : session->getParameters())
                if (parameter->getName(100) == "ShowKnobs")
                    parameter->setValueNotifyingHost(1.0f);
            session->prepareToPlay(sampleRate, blockSize);
            session->getStateInformation(knobsShownState);
        }

        // A few blocks, as a playing host runs them; a host with its transport stopped may run none.
        if (!beforeAnyBlock)
        {
            plugin->prepareToPlay(sampleRate, blockSize);
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            for (auto block = 0; block < 4; ++block)
            {
                buffer.clear();
                plugin->processBlock(buffer, midi);
            }
        }

        editor.reset(plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return fail("the plug-in made no editor");
        editor->setTopLeftPosition(windowOrigin);
        editor->addToDesktop(0);
        editor->setVisible(true);
        startTimer(settleMs);
    }

    void shutdown() override
    {
        editor.reset();
        plugin.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    void timerCallback() override
    {
        stopTimer();
        if (before.isNull())
            return photographAndClick();
        checkTheKnobsAppeared();
    }

    void photographAndClick()
    {
        if (editor->getWidth() != 720 || editor->getHeight() != 405)
            return fail("the window is " + editor->getBounds().toString() + ", not 720 x 405");
        before = DesktopTools::photographScreen(beforeShot.getFile());
        if (before.isNull())
            return fail("no photograph of the screen");
        if (restoreShownKnobs)
            plugin->setStateInformation(knobsShownState.getData(), (int)knobsShownState.getSize());
        else if (!DesktopTools::clickAt(editor->getScreenPosition() + showKnobsCogCentre))
            return fail("xdotool could not click");
        startTimer(afterClickMs);
    }

    void checkTheKnobsAppeared()
    {
        const auto after = DesktopTools::photographScreen(afterShot.getFile());
        if (after.isNull())
            return fail("no photograph of the screen");

        const auto* action = restoreShownKnobs ? "the restored state" : "the show-knobs click";
        auto allShown = true;
        juce::String shares;
        for (const auto& knob : knobTopLefts)
        {
            const auto onScreen = editor->getScreenPosition() + knob;
            const auto shareBefore = KnobRings::ringColourShare(before, onScreen);
            const auto shareAfter = KnobRings::ringColourShare(after, onScreen);
            shares << "knob at " << knob.toString() << ": ring colours on "
                   << juce::roundToInt(100 * shareBefore) << "% of the ring before " << action << ", "
                   << juce::roundToInt(100 * shareAfter) << "% after\n";
            allShown = allShown && shareBefore < 0.3f && shareAfter > 0.8f;
        }
        auto readoutsShown = true;
        for (const auto& readout : defaultReadouts)
        {
            const auto match =
                DrawnText::compare(after, editor->getScreenPosition(), readout.text, readout.area,
                                   juce::Font("Arial", 10.0f, juce::Font::bold), juce::Colours::ghostwhite);
            shares << "readout '" << readout.text << "': " << juce::roundToInt(100 * match.coveredShown)
                   << "% of its glyphs' pixels on screen, stray text pixels "
                   << juce::roundToInt(100 * match.strayShown) << "%\n";
            readoutsShown = readoutsShown && match.coveredShown >= shownReadoutShare &&
                            match.strayShown <= strayReadoutShare;
        }
        if ((!allShown || !readoutsShown) && ++looks < looksAfterClick)
            return startTimer(afterClickMs);
        std::cout << shares;

        const auto window = after.getClippedImage(editor->getScreenBounds()).createCopy();
        photographFile.getParentDirectory().createDirectory();
        photographFile.deleteFile();
        juce::FileOutputStream out(photographFile);
        if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream(window, out))
            return fail("could not write " + photographFile.getFullPathName());
        std::cout << "window photographed into " << photographFile.getFullPathName() << std::endl;

        if (!allShown)
            return fail(juce::String("the knobs did not appear where they belong after ") + action);
        std::cout << action << " showed all eight knobs" << std::endl;
        if (!readoutsShown)
            return fail("the readouts under the knobs do not show the parameters' values");
        std::cout << "the eight readouts show the parameters' values" << std::endl;
        finish(0);
    }

    void fail(const juce::String& why)
    {
        std::cerr << why << std::endl;
        finish(1);
    }

    void finish(int result)
    {
        setApplicationReturnValue(result);
        quit();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::File photographFile;
    bool restoreShownKnobs = false;
    juce::MemoryBlock knobsShownState;
    // Screenshots of this run alone: runs side by side must never read each other's half-written files.
    juce::TemporaryFile beforeShot{".png"};
    juce::TemporaryFile afterShot{".png"};
    juce::Image before;
    int looks = 0;
};
} // namespace

START_JUCE_APPLICATION(EditorWindowTest)
