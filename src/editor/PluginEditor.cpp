#include "PluginEditor.h"

#include "ReadoutText.h"
#include "plugin/Presets.h"

#include <BinaryData.h>

#include <algorithm>
#include <cstring>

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

// Equal readouts are written out as equal labels.
bool sameReadouts(const Readouts& a, const Readouts& b) noexcept
{
    if (a.tempo != b.tempo)
        return false;
    for (const auto& knob : knobTable)
        if (a.*knob.readout != b.*knob.readout)
            return false;
    return true;
}

juce::Font labelFont(float height)
{
    return juce::Font("Arial", height, juce::Font::bold);
}

std::array<std::unique_ptr<FilmStripKnob>, knobTable.size()> makeKnobs()
{
    std::array<std::unique_ptr<FilmStripKnob>, knobTable.size()> knobs;
    for (auto& knob : knobs)
        knob = std::make_unique<FilmStripKnob>(knobStrip(), knobStripFrames, false);
    return knobs;
}
} // namespace

MoonsiftAudioProcessorEditor::MoonsiftAudioProcessorEditor(juce::AudioProcessor& owner,
                                                           EditorConnection& connectionToProcessor)
    : AudioProcessorEditor(owner), connection(connectionToProcessor), knobs(makeKnobs())
{
    backgroundGif.load();
    // Reopening the window then finds the frames the first cycle kept, instead of decoding them again.
    connection.holdForNextEditor(backgroundGif.shareWhatIsKept());

    getLookAndFeel().setColour(juce::ResizableWindow::backgroundColourId, juce::Colours::black);
    setSize(editorWidth, editorHeight);
    startTimer(tickIntervalMs);

    // Selecting the remembered preset below raises one change notification, which must not apply the preset
    // over the values the host restored. Selecting nothing raises none, and a disarmed flag would then
    // swallow the user's first real choice: the flag is cleared only when a notification follows, and armed
    // otherwise (an earlier window may have closed before its own notification arrived).
    const auto presetToSelect = connection.currentPreset();
    connection.setPresetChangeArmed(presetToSelect == 0);

    for (size_t index = 0; index < knobTable.size(); ++index)
        attachments[index] = std::make_unique<SliderAttachment>(connection.parameterTree(),
                                                                knobTable[index].parameterId, *knobs[index]);

    presetBox.setLookAndFeel(&presetMenuLook);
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
        connection.isBypassed()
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
    for (size_t index = 0; index < knobTable.size(); ++index)
    {
        auto& knob = *knobs[index];
        knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setRange(knobTable[index].minimum, knobTable[index].maximum, knobTable[index].interval);
        addAndMakeVisible(knob);
    }

    setKnobsVisible(connection.areKnobsShown());
    helpPanel.setVisible(false);

    connection.setRestoredSettingsListener(this);
}

MoonsiftAudioProcessorEditor::~MoonsiftAudioProcessorEditor()
{
    connection.setRestoredSettingsListener(nullptr);
}

void MoonsiftAudioProcessorEditor::paint(juce::Graphics& g)
{
    // Under the animation's held picture the fill would not show, and filling the repainted area costs about
    // as much as drawing the picture over it.
    const auto area = getLocalBounds().toFloat();
    if (!backgroundGif.drawCoversArea(g, area))
        g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
    backgroundGif.draw(g, area);

    // Every paint restarts the timer while the effect runs, and the timer's tick repaints: that loop is what
    // keeps the animation and the readouts moving. A bypassed window stands still.
    const auto isBypassed = connection.isBypassed();
    if (isBypassed)
        stopTimer();
    else
        startTimer(tickIntervalMs);

    const auto readouts = shownReadouts();

    g.setColour(juce::Colours::white);
    g.setFont(labelFont(11.0f));
    g.drawText(ReadoutText::tempoLabel(readouts.tempo), tempoLabelArea, juce::Justification::left, true);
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

    for (size_t index = 0; index < knobTable.size(); ++index)
        knobs[index]->setBounds(knobTable[index].bounds);
}

void MoonsiftAudioProcessorEditor::timerCallback()
{
    for (const auto& area : advanceAnimation())
        repaint(area);
}

void MoonsiftAudioProcessorEditor::settingsRestored()
{
    showBypass(connection.isBypassed());

    // Only a change of the setting moves the knobs, so help stays open over knobs that stay hidden.
    const auto knobsShown = connection.areKnobsShown();
    if (knobsShown != knobs.front()->isVisible())
    {
        setKnobsVisible(knobsShown);
        helpPanel.setVisible(false);
    }

    // The restored knob values stand: the selection's change notification, which follows only when the
    // selection changes, must not apply the preset over them.
    const auto restoredPreset = connection.currentPreset();
    if (restoredPreset != presetBox.getSelectedId())
    {
        connection.setPresetChangeArmed(false);
        presetBox.setSelectedId(restoredPreset, juce::sendNotificationAsync);
    }

    // A bypassed window is covered by its still picture; an active one restarts its timer when painted.
    repaint();
}

juce::RectangleList<int> MoonsiftAudioProcessorEditor::advanceAnimation()
{
    backgroundGif.advanceFrame();
    auto areas = backgroundGif.takeAreaToRepaint(getLocalBounds());

    // The labels are repainted when what they show has changed since the last tick (with a margin for the
    // edges of their glyphs); the background where the animation says the picture moved or was painted over.
    // They are only written out again when the numbers or the knobs' visibility changed: formatting them
    // costs a tenth of a tick.
    const auto readouts = shownReadouts();
    if (readoutsAtLastTick && knobsVisible == knobsVisibleAtLastTick &&
        sameReadouts(*readoutsAtLastTick, readouts))
        return areas;
    readoutsAtLastTick = readouts;
    knobsVisibleAtLastTick = knobsVisible;
    auto labels = labelsShownFor(readouts);
    if (labels != labelsAtLastTick)
    {
        constexpr float glyphMargin = 2.0f;
        areas.add(tempoLabelArea.expanded(glyphMargin).getSmallestIntegerContainer());
        for (const auto& knob : knobTable)
            areas.add(knob.readoutArea.expanded(glyphMargin).getSmallestIntegerContainer());
        labelsAtLastTick = std::move(labels);
    }
    return areas;
}

std::vector<std::string> MoonsiftAudioProcessorEditor::labelsShownFor(const Readouts& readouts) const
{
    std::vector<std::string> labels{ReadoutText::tempoLabel(readouts.tempo)};
    if (knobsVisible)
        for (const auto& label : ReadoutText::knobLabels(readouts))
            labels.push_back(label.text);
    return labels;
}

Readouts MoonsiftAudioProcessorEditor::shownReadouts()
{
    if (const auto latest = connection.latestReadouts())
        return *latest;

    // A host that has not run a block yet (a stopped transport, an audio device not yet started) still gets
    // numbers under its knobs; the tempo waits for the host.
    Readouts fromParameters;
    for (const auto& knob : knobTable)
        fromParameters.*knob.readout =
            connection.parameterTree().getRawParameterValue(knob.parameterId)->load();
    return fromParameters;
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
    if (!connection.rearmPresetChange())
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
    const auto isBypassed = !connection.isBypassed();
    connection.setBypassed(isBypassed);
    showBypass(isBypassed);
}

void MoonsiftAudioProcessorEditor::showBypass(bool isBypassed)
{
    if (isBypassed)
    {
        showPicture(bypassButton, BinaryData::bypassred_png, BinaryData::bypassred_pngSize);
        stopTimer();
    }
    else
    {
        // The timer starts again at the next paint, which the new picture causes.
        showPicture(bypassButton, BinaryData::bypasswhite_png, BinaryData::bypasswhite_pngSize);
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
    if (knobs.front()->isVisible())
    {
        setKnobsVisible(false);
        connection.setKnobsShown(false);
        return;
    }
    setKnobsVisible(true);
    helpPanel.setVisible(false);
    connection.setKnobsShown(true);
}

void MoonsiftAudioProcessorEditor::setKnobsVisible(bool shouldBeVisible)
{
    for (auto& knob : knobs)
        knob->setVisible(shouldBeVisible);
    knobsVisible = shouldBeVisible;
}

FilmStripKnob& MoonsiftAudioProcessorEditor::knobFor(const char* parameterId)
{
    const auto entry = std::find_if(knobTable.begin(), knobTable.end(),
                                    [parameterId](const KnobDescription& knob)
                                    { return std::strcmp(knob.parameterId, parameterId) == 0; });
    jassert(entry != knobTable.end());
    return *knobs[(size_t)std::distance(knobTable.begin(), entry)];
}

void MoonsiftAudioProcessorEditor::applyPreset(const Preset& preset)
{
    // The knobs carry the values to the parameters through their attachments, as a hand movement would.
    for (const auto& [parameterId, value] : presetValues(preset))
        moveKnob(knobFor(parameterId), value);
    connection.setCurrentPreset(preset.id);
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
