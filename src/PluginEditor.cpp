#include "PluginEditor.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "Presets.h"
#include "ReadoutText.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
constexpr int editorWidth = 720;
constexpr int editorHeight = 405;
constexpr int tickIntervalMs = 20;
constexpr int knobStripFrames = 32;
const juce::Rectangle<float> tempoLabelArea{86.0f, 0.0f, 70.0f, 30.0f};

juce::Image knobStrip()
{
    return juce::ImageCache::getFromMemory(BinaryData::whitegreycircle_png,
                                           BinaryData::whitegreycircle_pngSize);
}

juce::Image stillBackground()
{
    return juce::ImageCache::getFromMemory(BinaryData::MoonBG_png, BinaryData::MoonBG_pngSize);
}

// The picture is drawn at its own size, centred in the button, in every button state.
void showPicture(juce::ImageButton& button, const void* data, int size)
{
    const auto picture = juce::ImageCache::getFromMemory(data, size);
    button.setImages(false, false, true, picture, 1.0f, juce::Colours::transparentBlack, {}, 1.0f,
                     juce::Colours::transparentBlack, {}, 1.0f, juce::Colours::transparentBlack, 0.0f);
}

juce::Font labelFont(float height)
{
    return juce::Font("Arial", height, juce::Font::bold);
}
} // namespace

MoonsiftAudioProcessorEditor::MoonsiftAudioProcessorEditor(MoonsiftAudioProcessor& owner)
    : AudioProcessorEditor(owner), audioProcessor(owner), balanceKnob(knobStrip(), knobStripFrames, false),
      delayKnob(knobStrip(), knobStripFrames, false), feedbackKnob(knobStrip(), knobStripFrames, false),
      lfoKnob(knobStrip(), knobStripFrames, false), frequencyKnob(knobStrip(), knobStripFrames, false),
      mixKnob(knobStrip(), knobStripFrames, false), pitchLeftKnob(knobStrip(), knobStripFrames, false),
      pitchRightKnob(knobStrip(), knobStripFrames, false)
{
    backgroundGif.load();

    getLookAndFeel().setColour(juce::ResizableWindow::backgroundColourId, juce::Colours::black);
    setSize(editorWidth, editorHeight);
    startTimer(tickIntervalMs);

    // Selecting the remembered preset below raises one change notification, which must not apply the preset
    // over the values the host restored. Selecting nothing raises none, and a disarmed flag would then
    // swallow the user's first real choice: the flag is cleared only when a notification follows, and armed
    // otherwise (an earlier window may have closed before its own notification arrived).
    const auto presetToSelect = audioProcessor.currentPreset.load();
    audioProcessor.presetChangeArmed = presetToSelect == 0;

    auto& parameters = audioProcessor.parameters;
    balanceAttachment = std::make_unique<SliderAttachment>(parameters, ParameterIds::balance, balanceKnob);
    delayAttachment = std::make_unique<SliderAttachment>(parameters, ParameterIds::delay, delayKnob);
    feedbackAttachment = std::make_unique<SliderAttachment>(parameters, ParameterIds::feedback, feedbackKnob);
    pitchLeftAttachment =
        std::make_unique<SliderAttachment>(parameters, ParameterIds::pitchLeft, pitchLeftKnob);
    pitchRightAttachment =
        std::make_unique<SliderAttachment>(parameters, ParameterIds::pitchRight, pitchRightKnob);
    mixAttachment = std::make_unique<SliderAttachment>(parameters, ParameterIds::mix, mixKnob);
    frequencyAttachment =
        std::make_unique<SliderAttachment>(parameters, ParameterIds::frequency, frequencyKnob);
    lfoAttachment = std::make_unique<SliderAttachment>(parameters, ParameterIds::lfo, lfoKnob);

    getLookAndFeel().setColour(juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    getLookAndFeel().setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::darkgrey);

    presetBox.setColour(juce::ComboBox::backgroundColourId, juce::Colours::transparentWhite);
    presetBox.setColour(juce::ComboBox::focusedOutlineColourId, juce::Colours::transparentWhite);
    presetBox.setTextWhenNothingSelected("Presets");
    for (const auto& entry : presetTable)
        presetBox.addItem(entry.name, entry.id);
    presetBox.setSelectedId(presetToSelect, juce::sendNotificationAsync);
    presetBox.addListener(this);
    addAndMakeVisible(presetBox);

    struct Picture
    {
        juce::ImageButton& button;
        const char* data;
        int size;
    };
    const auto bypassPicture =
        audioProcessor.bypassed.load()
            ? Picture{bypassButton, BinaryData::bypassred_png, BinaryData::bypassred_pngSize}
            : Picture{bypassButton, BinaryData::bypasswhite_png, BinaryData::bypasswhite_pngSize};
    // Added in this order, so the bypass button is the front-most of them.
    for (const auto& picture : {
             Picture{websiteButton, BinaryData::Crowfen2_png, BinaryData::Crowfen2_pngSize},
             Picture{previousPresetButton, BinaryData::arrowleft30_png, BinaryData::arrowleft30_pngSize},
             Picture{nextPresetButton, BinaryData::arrowright30_png, BinaryData::arrowright30_pngSize},
             Picture{helpButton, BinaryData::help20_png, BinaryData::help20_pngSize},
             Picture{logoButton, BinaryData::MoonLogo_png, BinaryData::MoonLogo_pngSize},
             Picture{subtitleButton, BinaryData::PitchiftingText_png, BinaryData::PitchiftingText_pngSize},
             Picture{helpCogButton, BinaryData::MoonCog_png, BinaryData::MoonCog_pngSize},
             Picture{showKnobsButton, BinaryData::MoonHelp_png, BinaryData::MoonHelp_pngSize},
             Picture{helpPanel, BinaryData::MoonsiftHelp_png, BinaryData::MoonsiftHelp_pngSize},
             bypassPicture,
         })
    {
        showPicture(picture.button, picture.data, picture.size);
        picture.button.addListener(this);
        addAndMakeVisible(picture.button);
    }

    // These ranges replace the ones the attachments took from the parameters. Narrowing a range clamps the
    // knob without telling its attachment, so a parameter outside its knob's range keeps its value.
    struct KnobRange
    {
        FilmStripKnob& knob;
        double minimum;
        double maximum;
        double interval;
    };
    for (const auto& range : {
             KnobRange{balanceKnob, 0.1, 0.9, 0.1},
             KnobRange{delayKnob, 0.1, 2.0, 0.05},
             KnobRange{feedbackKnob, 0.1, 0.9, 0.01},
             KnobRange{lfoKnob, 0.1, 1.0, 0.01},
             KnobRange{frequencyKnob, 0.1, 5.0, 0.01},
             KnobRange{mixKnob, 0.1, 1.0, 0.01},
             KnobRange{pitchLeftKnob, -12.0, 12.0, 1.0},
             KnobRange{pitchRightKnob, -12.0, 12.0, 1.0},
         })
    {
        range.knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        range.knob.setRange(range.minimum, range.maximum, range.interval);
        addAndMakeVisible(range.knob);
    }

    setKnobsVisible(audioProcessor.knobsShown.load());
    helpPanel.setVisible(false);
}

MoonsiftAudioProcessorEditor::~MoonsiftAudioProcessorEditor() = default;

void MoonsiftAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
    backgroundGif.draw(g, getLocalBounds().toFloat());

    // Every paint restarts the timer while the effect runs, and the timer's tick repaints: that loop is what
    // keeps the animation and the readouts moving. A bypassed window stands still.
    const auto isBypassed = audioProcessor.bypassed.load();
    if (isBypassed)
        stopTimer();
    else
        startTimer(tickIntervalMs);

    const auto readouts = audioProcessor.readouts.latest();

    g.setColour(juce::Colours::white);
    g.setFont(labelFont(11.0f));
    g.drawText(ReadoutText::tempoLabel(readouts.bpmText), tempoLabelArea, juce::Justification::left, true);
    g.drawText("V1.1", juce::Rectangle<float>(671.0f, 0.0f, 70.0f, 30.0f), juce::Justification::left, true);

    if (knobsVisible)
    {
        g.setColour(juce::Colours::ghostwhite);
        g.setFont(labelFont(10.0f));
        for (const auto& label : ReadoutText::knobLabels(readouts))
            g.drawText(label.text, label.area, juce::Justification::centred, true);
    }

    if (isBypassed)
    {
        g.drawImageAt(stillBackground(), 0, 0);
        backgroundGif.noteAreaPaintedOver(g.getClipBounds());
    }
}

void MoonsiftAudioProcessorEditor::resized()
{
    presetBox.setBounds(290, 3, 140, 21);
    websiteButton.setBounds(-12, -2, 110, 30);
    previousPresetButton.setBounds(260, -1, 30, 30);
    nextPresetButton.setBounds(430, -1, 30, 30);
    bypassButton.setBounds(604, -1, 70, 30);
    helpButton.setBounds(692, -1, 30, 30);
    logoButton.setBounds(115, 364, 489, 21);
    subtitleButton.setBounds(115, 384, 489, 21);
    helpCogButton.setBounds(1, 333, 70, 70);
    showKnobsButton.setBounds(650, 333, 70, 70);
    helpPanel.setBounds(113, 69, 495, 267);

    pitchLeftKnob.setBounds(45, 120, 64, 64);
    pitchRightKnob.setBounds(140, 120, 64, 64);
    balanceKnob.setBounds(45, 200, 64, 64);
    mixKnob.setBounds(140, 200, 64, 64);
    delayKnob.setBounds(522, 120, 64, 64);
    feedbackKnob.setBounds(617, 120, 64, 64);
    lfoKnob.setBounds(522, 200, 64, 64);
    frequencyKnob.setBounds(617, 200, 64, 64);
}

void MoonsiftAudioProcessorEditor::timerCallback()
{
    for (const auto& area : advanceAnimation())
        repaint(area);
}

juce::RectangleList<int> MoonsiftAudioProcessorEditor::advanceAnimation()
{
    backgroundGif.advanceFrame();
    juce::RectangleList<int> areas(backgroundGif.takeAreaToRepaint(getLocalBounds()));

    // The labels are repainted when what they show has changed since the last tick (with a margin for the
    // edges of their glyphs); the background where the animation says the picture moved or was painted over.
    auto labels = shownLabels();
    if (labels != labelsAtLastTick)
    {
        constexpr float glyphMargin = 2.0f;
        areas.add(tempoLabelArea.expanded(glyphMargin).getSmallestIntegerContainer());
        for (const auto& label : ReadoutText::knobLabels({}))
            areas.add(label.area.expanded(glyphMargin).getSmallestIntegerContainer());
        labelsAtLastTick = std::move(labels);
    }
    return areas;
}

std::vector<std::string> MoonsiftAudioProcessorEditor::shownLabels()
{
    const auto readouts = audioProcessor.readouts.latest();
    std::vector<std::string> labels{ReadoutText::tempoLabel(readouts.bpmText)};
    if (knobsVisible)
        for (const auto& label : ReadoutText::knobLabels(readouts))
            labels.push_back(label.text);
    return labels;
}

void MoonsiftAudioProcessorEditor::sliderValueChanged(juce::Slider*) {}

void MoonsiftAudioProcessorEditor::buttonClicked(juce::Button* button)
{
    if (button == &bypassButton)
        toggleBypass();
    if (button == &websiteButton)
        openWebsite(juce::URL(MOONSIFT_WEBSITE));
    if (button == &previousPresetButton)
    {
        // From the first item, or from no selection, "previous" goes to Karma rather than to the last item.
        const auto index = presetBox.getSelectedItemIndex();
        selectPresetAtIndex(index >= 1 ? index - 1 : 5);
    }
    if (button == &nextPresetButton)
    {
        const auto index = presetBox.getSelectedItemIndex();
        selectPresetAtIndex(index <= 7 ? index + 1 : 0);
    }
    if (button == &helpButton || button == &helpCogButton)
        toggleHelp();
    if (button == &showKnobsButton)
        toggleKnobs();
}

void MoonsiftAudioProcessorEditor::comboBoxChanged(juce::ComboBox* box)
{
    if (!audioProcessor.presetChangeArmed.exchange(true))
        return;

    // Nothing selected (id 0) or an id without a preset leaves the knobs and the remembered preset alone.
    const auto id = box->getSelectedId();
    const auto preset = std::find_if(presetTable.begin(), presetTable.end(),
                                     [id](const Preset& candidate) { return candidate.id == id; });
    if (preset != presetTable.end())
        applyPreset(*preset);
}

void MoonsiftAudioProcessorEditor::toggleBypass()
{
    const auto wasBypassed = audioProcessor.bypassed.load();
    audioProcessor.bypassed = !wasBypassed;
    if (wasBypassed)
    {
        // The timer starts again at the next paint, which the new picture causes.
        showPicture(bypassButton, BinaryData::bypasswhite_png, BinaryData::bypasswhite_pngSize);
    }
    else
    {
        showPicture(bypassButton, BinaryData::bypassred_png, BinaryData::bypassred_pngSize);
        stopTimer();
    }
}

void MoonsiftAudioProcessorEditor::selectPresetAtIndex(int index)
{
    presetBox.setSelectedId(presetBox.getItemId(index), juce::sendNotificationAsync);
}

void MoonsiftAudioProcessorEditor::toggleHelp()
{
    // Help hides the knobs but leaves the saved setting alone: closing help does not bring them back.
    if (helpPanel.isVisible())
    {
        helpPanel.setVisible(false);
        return;
    }
    helpPanel.setVisible(true);
    setKnobsVisible(false);
}

void MoonsiftAudioProcessorEditor::toggleKnobs()
{
    if (balanceKnob.isVisible())
    {
        setKnobsVisible(false);
        audioProcessor.knobsShown = false;
        return;
    }
    setKnobsVisible(true);
    helpPanel.setVisible(false);
    audioProcessor.knobsShown = true;
}

void MoonsiftAudioProcessorEditor::setKnobsVisible(bool shouldBeVisible)
{
    for (auto* knob : knobsInPanelOrder())
        knob->setVisible(shouldBeVisible);
    knobsVisible = shouldBeVisible;
}

std::array<FilmStripKnob*, 8> MoonsiftAudioProcessorEditor::knobsInPanelOrder()
{
    return {&pitchLeftKnob, &pitchRightKnob, &balanceKnob, &mixKnob,
            &delayKnob,     &feedbackKnob,   &lfoKnob,     &frequencyKnob};
}

void MoonsiftAudioProcessorEditor::applyPreset(const Preset& preset)
{
    // The knobs carry the values to the parameters through their attachments, as a hand movement would.
    moveKnob(pitchLeftKnob, preset.pitchLeft);
    moveKnob(pitchRightKnob, preset.pitchRight);
    moveKnob(balanceKnob, preset.balance);
    moveKnob(mixKnob, preset.mix);
    moveKnob(delayKnob, preset.delay);
    moveKnob(feedbackKnob, preset.feedback);
    moveKnob(lfoKnob, preset.lfo);
    moveKnob(frequencyKnob, preset.frequency);
    audioProcessor.currentPreset = preset.id;
}

void MoonsiftAudioProcessorEditor::moveKnob(FilmStripKnob& knob, double value)
{
    // A knob can already stand at the preset's value while its parameter does not: the knob snaps to its own
    // grid and range, a parameter need not. A knob that does not move tells its attachment nothing, so it is
    // first put elsewhere, silently; the attachment then passes the value on only where the parameter
    // differs.
    const auto elsewhere =
        value - knob.getMinimum() > knob.getMaximum() - value ? knob.getMinimum() : knob.getMaximum();
    knob.setValue(elsewhere, juce::dontSendNotification);
    knob.setValue(value, juce::sendNotificationAsync);
}
