#pragma once

#include "FilmStripKnob.h"
#include "KnobTable.h"
#include "PresetMenuLookAndFeel.h"
#include "editor/gif/GifAnimation.h"
#include "plugin/EditorConnection.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Preset;

// The plug-in window: a fixed 720 x 405 picture with the preset box and its arrows, bypass, help, the two
// cogs, the maker's link and eight knobs bound to the sound parameters, with their live readouts.
class MoonsiftAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     private juce::Timer,
                                     public juce::Slider::Listener,
                                     public juce::Button::Listener,
                                     public juce::ComboBox::Listener,
                                     private RestoredSettingsNotice::Listener
{
public:
    MoonsiftAudioProcessorEditor(juce::AudioProcessor& owner, EditorConnection& connection);
    ~MoonsiftAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;

    // Opens the maker's web site. The system's browser by default; replaceable, so that the link can be
    // followed without starting a browser.
    std::function<void(const juce::URL&)> openWebsite = [](const juce::URL& url)
    { url.launchInDefaultBrowser(); };

private:
    void timerCallback() override;
    void settingsRestored() override;
    // Moves the background on by one frame; returns what has to be repainted for it and for the labels.
    juce::RectangleList<int> advanceAnimation();
    std::vector<std::string> labelsShownFor(const Readouts& readouts) const;
    // The numbers of the last processed block; before any block, the parameters' current values.
    Readouts shownReadouts();

    void toggleBypass();
    void showBypass(bool isBypassed);
    void selectPresetAtIndex(int index);
    void toggleHelp();
    void toggleKnobs();
    void setKnobsVisible(bool shouldBeVisible);
    FilmStripKnob& knobFor(const char* parameterId);
    void applyPreset(const Preset& preset);
    void moveKnob(FilmStripKnob& knob, double value);

    GifAnimation backgroundGif;
    EditorConnection& connection;

    juce::ImageButton logoButton;
    juce::ImageButton subtitleButton;
    juce::ImageButton helpCogButton;
    juce::ImageButton showKnobsButton;
    juce::ImageButton helpPanel;

    bool knobsVisible = false;
    std::vector<std::string> labelsAtLastTick;
    // What the labels were made from at the last tick that made them (none yet: no tick has).
    std::optional<Readouts> readoutsAtLastTick;
    bool knobsVisibleAtLastTick = false;

    // One per entry of the knob table, in its order.
    std::array<std::unique_ptr<FilmStripKnob>, knobTable.size()> knobs;

    // Declared before the box, which draws with it, so that it goes after the box. A menu still open then
    // lets go of it with the box: the box dismisses its menu when it goes, and the framework's dismissal
    // takes the look off the menu's window, which it deletes only later.
    PresetMenuLookAndFeel presetMenuLook;
    juce::ComboBox presetBox;

    juce::ImageButton websiteButton;
    juce::ImageButton previousPresetButton;
    juce::ImageButton nextPresetButton;
    juce::ImageButton helpButton;
    juce::ImageButton bypassButton;

    // Declared after the knobs, so that they go first and no parameter change reaches a destroyed knob.
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::array<std::unique_ptr<SliderAttachment>, knobTable.size()> attachments;

    // Tests and benchmarks reach the children, the timer and the background through this one door.
    friend class EditorInspector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MoonsiftAudioProcessorEditor)
};
