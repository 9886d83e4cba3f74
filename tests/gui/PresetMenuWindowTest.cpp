// Opens the built plug-in's editor (VST3 or LV2) in a real window the way a host does, clicks the preset box
// with the desktop's tools and reads the menu off photographs of the screen: the nine names in their rows,
// each distinct from what lies behind it, the named one ticked, and the item under the pointer on the dark
// grey highlight. It closes the menu with a click on the next-preset arrow, which still steps the preset,
// chooses an item and checks that the host sees the preset's values, and closes the window, and later the
// whole plug-in, while the menu is open, as a host may.
//
// Usage: moonsift_preset_menu_window_test <Moonsift.vst3 | Moonsift.lv2>

#include "DesktopTools.h"
#include "HostedEditorWindow.h"
#include "MenuItems.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

namespace
{
// Where the host puts the window, and where the window's parts are, in window pixels.
const juce::Point<int> windowOrigin{40, 40};
const juce::Point<int> presetBoxCentre{360, 13};
const juce::Point<int> nextPresetArrowCentre{445, 14};

// The menu opens under the box, one row per preset as high as the box's text; each name is looked for a few
// pixels either way of its row.
constexpr int rowHeight = 19;
const juce::Rectangle<int> firstRow{290, 26, 136, rowHeight};
constexpr int rowSearch = 3;

const char* const presetNames[] = {"Default", "Sparkle",  "Octaver",        "Lucky Sevens", "Fallen",
                                   "Karma",   "Nephilim", "Ashes to Ashes", "Heaven & Hell"};
// The row of no item: nothing named, nothing highlighted.
constexpr int noRow = -1;
// The item the test points at and chooses, with the pitches it sets (the other parameters it shares with
// other presets).
constexpr int chosenPreset = 4;
constexpr float chosenPitchLeft = -7.0f;
constexpr float chosenPitchRight = 5.0f;

// The names are white on whatever the window shows beneath the menu, whose own white glints may pass behind
// a name; an opaque white menu has nothing else.
constexpr float shownTextShare = 0.9f;
constexpr float whiteBackgroundShare = 0.2f;
constexpr float highlightShare = 0.9f;
constexpr float unhighlightedShare = 0.1f;

// Time for the window to open and paint (the animated background is decoded first), and for a click or a
// pointer movement to show; a busy machine gets a few more looks before the test gives up.
constexpr int settleMs = 3000;
constexpr int afterActionMs = 700;
constexpr int looks = 8;

juce::Rectangle<int> rowOf(int index)
{
    return firstRow.translated(0, index * rowHeight);
}

// The pitch parameters' plain values as the host sees them.
float plainPitch(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(100) == name)
            return -12.0f + 24.0f * parameter->getValue();
    return 1000.0f;
}

class PresetMenuWindowTest : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "moonsift_preset_menu_window_test"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        const auto arguments = getCommandLineParameterArray();
        if (arguments.size() != 1)
            return fail("usage: moonsift_preset_menu_window_test <Moonsift.vst3 | Moonsift.lv2>");
        if (const auto loaded = host.load(juce::File(arguments[0])); loaded.failed())
            return fail(loaded.getErrorMessage());
        if (const auto opened = host.openEditor(windowOrigin); opened.failed())
            return fail(opened.getErrorMessage());
        after(settleMs, [this] { focusTheWindowThen([this] { openTheMenu(); }); });
    }

    void shutdown() override { host.unload(); }

    void systemRequestedQuit() override { quit(); }

private:
    // A window manager gives the window that opens under the pointer the keyboard focus. The framework closes
    // the menu of a plug-in none of whose windows ever had it: without a window manager, an LV2 editor,
    // which JUCE's LV2 host embeds in a window of its own, never gets it from a click.
    void focusTheWindowThen(std::function<void()> next)
    {
        if (!DesktopTools::focusWindowAt(onScreen(presetBoxCentre)))
            return fail("xdotool could not give the window the focus");
        after(afterActionMs, std::move(next));
    }

    void openTheMenu()
    {
        if (host.editor().getWidth() != 720 || host.editor().getHeight() != 405)
            return fail("the window is " + host.editor().getBounds().toString() + ", not 720 x 405");
        if (!click(presetBoxCentre))
            return;
        // Whatever the box names at first carries the tick and starts highlighted.
        untilSeen([this] { return checkTheNames("the menu just opened", std::nullopt); },
                  [this] { closeTheMenuByClickingAnArrow(); });
    }

    // A click elsewhere in the window closes the menu and still reaches what it clicked, as it does beside a
    // menu of its own on the desktop: the arrow steps to the next preset (from no selection, to the first).
    void closeTheMenuByClickingAnArrow()
    {
        if (!click(nextPresetArrowCentre))
            return;
        named = *named + 1;
        untilSeen([this] { return checkTheMenuIsClosed(); }, [this] { stepToTheNextPreset(); });
    }

    void stepToTheNextPreset()
    {
        if (!click(nextPresetArrowCentre))
            return;
        named = *named + 1;
        after(afterActionMs,
              [this]
              {
                  if (!click(presetBoxCentre))
                      return;
                  untilSeen([this] { return checkTheNames("the menu after the next-preset arrow", *named); },
                            [this] { pointAtTheChosenItem(); });
              });
    }

    void pointAtTheChosenItem()
    {
        if (!DesktopTools::movePointerTo(onScreen(rowOf(chosenPreset).getCentre())))
            return fail("xdotool could not move the pointer");
        untilSeen(
            [this] {
                return checkTheNames("the pointer on " + juce::String(presetNames[chosenPreset]),
                                     chosenPreset);
            },
            [this] { chooseThePointedItem(); });
    }

    void chooseThePointedItem()
    {
        if (!click(rowOf(chosenPreset).getCentre()))
            return;
        untilSeen(
            [this]
            {
                host.play();
                const auto left = plainPitch(host.plugin(), "PitchLeft");
                const auto right = plainPitch(host.plugin(), "PitchRight");
                report = "after choosing " + juce::String(presetNames[chosenPreset]) +
                         " the host sees PitchLeft " + juce::String(left) + ", PitchRight " +
                         juce::String(right) + "\n";
                return std::abs(left - chosenPitchLeft) < 0.01f && std::abs(right - chosenPitchRight) < 0.01f;
            },
            [this]
            {
                named = chosenPreset;
                closeTheWindowWithTheMenuOpen();
            });
    }

    // A host may close the window at any time, menu or not; the next window must work as the first did.
    void closeTheWindowWithTheMenuOpen()
    {
        if (!click(presetBoxCentre))
            return;
        untilSeen([this] { return checkTheNames("the menu opened again", chosenPreset); },
                  [this]
                  {
                      host.closeEditor();
                      after(afterActionMs, [this] { reopenTheWindow(); });
                  });
    }

    void reopenTheWindow()
    {
        if (const auto opened = host.openEditor(windowOrigin); opened.failed())
            return fail(opened.getErrorMessage());
        after(settleMs,
              [this]
              {
                  focusTheWindowThen(
                      [this]
                      {
                          if (!click(presetBoxCentre))
                              return;
                          untilSeen([this]
                                    { return checkTheNames("the menu of a reopened window", chosenPreset); },
                                    [this] { unloadWithTheMenuOpen(); });
                      });
              });
    }

    // A host may also remove the plug-in with its window and the menu open.
    void unloadWithTheMenuOpen()
    {
        host.unload();
        after(
            afterActionMs,
            [this]
            {
                std::cout << "the menu was read and chosen from, and the window and then the plug-in closed "
                             "with it open"
                          << std::endl;
                finish(0);
            });
    }

    // Whether every name can be read in its row, the named item (found when not known) alone with the tick,
    // and only the item at highlighted on the highlight (the named one when not given).
    bool checkTheNames(const juce::String& when, std::optional<int> highlighted)
    {
        const auto photograph = DesktopTools::photographScreen(shot.getFile());
        if (photograph.isNull())
        {
            report = "no photograph of the screen\n";
            return false;
        }
        lastPhotograph = photograph;
        const auto window = host.editor().getScreenPosition();
        report = when + ":\n";
        std::vector<MenuItems::Found> items;
        std::vector<int> tickedRows;
        for (int index = 0; index < juce::numElementsInArray(presetNames); ++index)
        {
            auto found = MenuItems::find(photograph, window, rowOf(index), presetNames[index], false,
                                         juce::Colours::white, rowSearch);
            const auto withTick = MenuItems::find(photograph, window, rowOf(index), presetNames[index], true,
                                                  juce::Colours::white, rowSearch);
            if (withTick.text.coveredShown - withTick.text.strayShown >
                found.text.coveredShown - found.text.strayShown)
            {
                found = withTick;
                tickedRows.push_back(index);
            }
            items.push_back(found);
        }
        const auto tickedRow = tickedRows.size() == 1 ? tickedRows.front() : noRow;
        const auto namedRow = named.value_or(tickedRow);
        report << "  the tick on " << (tickedRows.size() > 1 ? "several rows" : rowName(tickedRow)) << ", on "
               << rowName(namedRow) << " expected\n";
        auto readable = tickedRows.size() <= 1 && tickedRow == namedRow;
        const auto highlightedRow = highlighted.value_or(namedRow);

        for (int index = 0; index < juce::numElementsInArray(presetNames); ++index)
        {
            const auto ticked = index == tickedRow;
            const auto& found = items[(size_t)index];
            const auto row = rowOf(index) + found.shift;
            const auto onHighlight = MenuItems::backgroundShare(photograph, window, row, presetNames[index],
                                                                ticked, juce::Colours::darkgrey);
            const auto onWhite = MenuItems::backgroundShare(photograph, window, row, presetNames[index],
                                                            ticked, juce::Colours::white);
            report << "  '" << presetNames[index] << "': " << juce::roundToInt(100 * found.text.coveredShown)
                   << "% of its glyphs' pixels white, its background " << juce::roundToInt(100 * onWhite)
                   << "% white and " << juce::roundToInt(100 * onHighlight) << "% dark grey (shifted by "
                   << found.shift.toString() << ")\n";
            readable =
                readable && found.text.coveredShown >= shownTextShare && onWhite <= whiteBackgroundShare;
            readable = readable && (index == highlightedRow ? onHighlight >= highlightShare
                                                            : onHighlight <= unhighlightedShare);
        }
        if (readable)
            named = namedRow;
        return readable;
    }

    static juce::String rowName(int row)
    {
        return row == noRow ? "no row" : "'" + juce::String(presetNames[row]) + "'";
    }

    bool checkTheMenuIsClosed()
    {
        const auto photograph = DesktopTools::photographScreen(shot.getFile());
        lastPhotograph = photograph;
        if (photograph.isNull())
        {
            report = "no photograph of the screen\n";
            return false;
        }
        report = "after a click on the next-preset arrow with the menu open:\n";
        auto namesShown = 0;
        for (int index = 0; index < juce::numElementsInArray(presetNames); ++index)
        {
            const auto found =
                MenuItems::find(photograph, host.editor().getScreenPosition(), rowOf(index),
                                presetNames[index], index == *named, juce::Colours::white, rowSearch);
            namesShown += found.text.coveredShown >= shownTextShare ? 1 : 0;
        }
        report << "  " << namesShown << " of the names still shown\n";
        return namesShown == 0;
    }

    bool click(juce::Point<int> inWindow)
    {
        if (DesktopTools::clickAt(onScreen(inWindow)))
            return true;
        fail("xdotool could not click");
        return false;
    }

    juce::Point<int> onScreen(juce::Point<int> inWindow)
    {
        return host.editor().getScreenPosition() + inWindow;
    }

    // Looks until seen() holds, a few times, then goes on with next or fails with the last report.
    void untilSeen(std::function<bool()> seen, std::function<void()> next)
    {
        attempt = 0;
        after(afterActionMs, [this, seen, next] { look(seen, next); });
    }

    void look(std::function<bool()> seen, std::function<void()> next)
    {
        if (seen())
        {
            std::cout << report;
            return next();
        }
        if (++attempt < looks)
            return after(afterActionMs, [this, seen, next] { look(seen, next); });
        std::cout << report;
        keepPhotograph();
        fail("what the menu should show did not appear");
    }

    void keepPhotograph()
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile("preset-menu-failure.png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        if (out.openedOk() && juce::PNGImageFormat().writeImageToStream(lastPhotograph, out))
            std::cout << "the last photograph is in " << file.getFullPathName() << std::endl;
    }

    void after(int milliseconds, std::function<void()> step)
    {
        nextStep = std::move(step);
        startTimer(milliseconds);
    }

    void timerCallback() override
    {
        stopTimer();
        auto step = std::move(nextStep);
        step();
    }

    void fail(const juce::String& why)
    {
        std::cerr << why << std::endl;
        finish(1);
    }

    void finish(int result)
    {
        stopTimer();
        setApplicationReturnValue(result);
        quit();
    }

    HostedEditorWindow host;
    // The item the box names, whose row carries the tick: read off the first menu, then the chosen one.
    std::optional<int> named;
    std::function<void()> nextStep;
    int attempt = 0;
    juce::String report;
    juce::Image lastPhotograph;
    // Screenshots of this run alone: runs side by side must never read each other's half-written files.
    juce::TemporaryFile shot{".png"};
};
} // namespace

START_JUCE_APPLICATION(PresetMenuWindowTest)
