/*
 * Checks the text, place and pixels of what the editor paints. The first tests ask ReadoutText
 * directly for labels and their areas, with no window. The others publish readouts to a processor,
 * open an editor, paint it into an image and compare that pixel by pixel with a picture the test
 * draws itself from the same background, font and colours. Because most such checks expect zero
 * differing pixels, some tests also require that a label differs from the bare background, or a
 * missing text could pass unnoticed.
 */
#include "EditorInspector.h"
#include "ReadoutText.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
// Readouts as the audio thread holds them, and what the window shows for each.
struct ReadoutCase
{
    // A pointer to member, so one table can cover every readout and the test can both set and look
    // up the field it names.
    std::string Readouts::*field;
    const char* held;
    const char* shown;
};

std::ostream& operator<<(std::ostream& stream, const ReadoutCase& readoutCase)
{
    return stream << "'" << readoutCase.held << "' shown as '" << readoutCase.shown << "'";
}

// What the window shows for one readout: the tempo label, or the label drawn for that readout's knob.
std::string shownText(const Readouts& readouts, std::string Readouts::*field)
{
    // The tempo is not one of the eight knob labels and has a function of its own.
    if (field == &Readouts::bpmText)
        return ReadoutText::tempoLabel(readouts.bpmText);

    // Must list the fields in the order in which knobLabels returns its labels, since a position
    // found here is used as the index there.
    const std::vector<std::string Readouts::*> drawingOrder = {
        &Readouts::balanceText,    &Readouts::delayText, &Readouts::feedbackText,  &Readouts::pitchLeftText,
        &Readouts::pitchRightText, &Readouts::lfoText,   &Readouts::frequencyText, &Readouts::mixText,
    };
    const auto labels = ReadoutText::knobLabels(readouts);
    for (size_t index = 0; index < drawingOrder.size(); ++index)
        if (drawingOrder[index] == field)
            return labels[index].text;
    // Fails the test for a field that is neither the tempo nor in the list, instead of comparing
    // an empty text silently.
    ADD_FAILURE() << "readout not drawn";
    return {};
}

class ReadoutShown : public ::testing::TestWithParam<ReadoutCase>
{
};

TEST_P(ReadoutShown, AsTheWindowDrawsIt)
{
    const auto& readoutCase = GetParam();
    Readouts readouts;
    // Sets the one field under test; the others keep their defaults.
    readouts.*readoutCase.field = readoutCase.held;
    EXPECT_EQ(shownText(readouts, readoutCase.field), readoutCase.shown);
}

// Balance is matched as whole text: "0.500000" is CENTRE, but "0.5", a value between steps and an
// empty text all give SPACE. Pitches lose the zeros and the point, so "-12.000000" becomes -12,
// while the short "0.5" and "7" stay whole. The remaining knob readouts keep two decimals, as in
// "1.250000" to 1.25, and "1" is left as it is. An empty text leaves just the prefix.
INSTANTIATE_TEST_SUITE_P(
    BalanceWordsPitchTrimmingPrefixesAndEmptyTexts, ReadoutShown,
    ::testing::Values(ReadoutCase{&Readouts::balanceText, "0.100000", "LEFT 4"},
                      ReadoutCase{&Readouts::balanceText, "0.200000", "LEFT 3"},
                      ReadoutCase{&Readouts::balanceText, "0.300000", "LEFT 2"},
                      ReadoutCase{&Readouts::balanceText, "0.400000", "LEFT 1"},
                      ReadoutCase{&Readouts::balanceText, "0.500000", "CENTRE"},
                      ReadoutCase{&Readouts::balanceText, "0.600000", "RIGHT 1"},
                      ReadoutCase{&Readouts::balanceText, "0.700000", "RIGHT 2"},
                      ReadoutCase{&Readouts::balanceText, "0.800000", "RIGHT 3"},
                      ReadoutCase{&Readouts::balanceText, "0.900000", "RIGHT 4"},
                      ReadoutCase{&Readouts::balanceText, "0.350000", "SPACE"},
                      ReadoutCase{&Readouts::balanceText, "0.5", "SPACE"},
                      ReadoutCase{&Readouts::balanceText, "", "SPACE"},
                      ReadoutCase{&Readouts::pitchLeftText, "7.000000", "PITCH L: 7"},
                      ReadoutCase{&Readouts::pitchLeftText, "12.000000", "PITCH L: 12"},
                      ReadoutCase{&Readouts::pitchLeftText, "-12.000000", "PITCH L: -12"},
                      ReadoutCase{&Readouts::pitchLeftText, "-5.000000", "PITCH L: -5"},
                      ReadoutCase{&Readouts::pitchLeftText, "", "PITCH L: "},
                      ReadoutCase{&Readouts::pitchRightText, "0.000000", "PITCH R: 0"},
                      ReadoutCase{&Readouts::pitchRightText, "0.5", "PITCH R: 0.5"},
                      ReadoutCase{&Readouts::pitchRightText, "7", "PITCH R: 7"},
                      ReadoutCase{&Readouts::delayText, "1.250000", "DELAY: 1.25"},
                      ReadoutCase{&Readouts::delayText, "", "DELAY: "},
                      ReadoutCase{&Readouts::feedbackText, "0.700000", "FEEDBACK: 0.70"},
                      ReadoutCase{&Readouts::lfoText, "0.800000", "LFO: 0.80"},
                      ReadoutCase{&Readouts::lfoText, "1", "LFO: 1"},
                      ReadoutCase{&Readouts::frequencyText, "2.000000", "FREQUENCY: 2.00"},
                      ReadoutCase{&Readouts::mixText, "0.500000", "MIX: 0.50"},
                      ReadoutCase{&Readouts::bpmText, "120", "BPM: 120"},
                      ReadoutCase{&Readouts::bpmText, "", "BPM: "}));

TEST(ReadoutLabels, SitUnderTheirKnobs)
{
    // In the order of knobLabels, which is not the order of the knobs on screen: the pitch labels
    // sit in the upper row, yet come fourth and fifth.
    const juce::Rectangle<float> expected[] = {
        {37, 250, 80, 30},  // balance
        {515, 170, 80, 30}, // delay
        {611, 170, 80, 30}, // feedback
        {37, 170, 80, 30},  // pitch left
        {133, 170, 80, 30}, // pitch right
        {514, 250, 80, 30}, // lfo
        {611, 250, 80, 30}, // frequency
        {132, 250, 80, 30}, // mix
    };
    const auto labels = ReadoutText::knobLabels(Readouts{});
    for (size_t index = 0; index < labels.size(); ++index)
        EXPECT_EQ(labels[index].area, expected[index]) << "label " << index;
}

// Each text differs from the others, so a label drawn with the wrong readout shows up in the
// comparison.
Readouts someReadouts()
{
    Readouts readouts;
    readouts.bpmText = "128";
    readouts.balanceText = "0.300000";
    readouts.delayText = "1.250000";
    readouts.feedbackText = "0.700000";
    readouts.lfoText = "0.800000";
    readouts.frequencyText = "2.000000";
    readouts.mixText = "0.500000";
    readouts.pitchLeftText = "-12.000000";
    readouts.pitchRightText = "7.000000";
    return readouts;
}

// Plays the part of the audio thread: the slot is filled completely first and handed over
// afterwards, so the editor reads a finished set.
void publish(MoonsiftAudioProcessor& processor, const Readouts& readouts)
{
    processor.readouts.slotToWrite() = readouts;
    processor.readouts.publish();
}

// What the editor's own paint leaves, without its children.
juce::Image paintOf(MoonsiftAudioProcessorEditor& editor)
{
    // The image starts fully transparent, so a pixel that paint leaves out differs from the opaque
    // background expected there.
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g(image);
    editor.paint(g);
    return image;
}

// The background a window shows at its first paint: black, then the first animation frame or the still
// picture.
juce::Image firstBackground()
{
    juce::Image image(juce::Image::ARGB, 720, 405, true);
    juce::Graphics g(image);
    // The picture goes on top of black, so all pixels are opaque whatever the picture leaves
    // uncovered.
    g.fillAll(juce::Colours::black);
    GifAnimation animation;
    animation.load();
    animation.draw(g, {0.0f, 0.0f, 720.0f, 405.0f});
    return image;
}

void drawText(juce::Image& image, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
              float height, juce::Justification justification)
{
    // An Image is a handle to shared pixels, so drawing through this Graphics changes the caller's
    // picture.
    juce::Graphics g(image);
    g.setColour(colour);
    g.setFont(juce::Font("Arial", height, juce::Font::bold));
    g.drawText(text, area, justification, true);
}

// The background with the two labels of the top edge, drawn white in Arial 11 bold.
juce::Image withTopLabels(const juce::Image& background, const juce::String& bpm)
{
    // A real copy is needed. A plain assignment would share the pixels, and the labels would then
    // appear in the background that the tests compare against later.
    auto image = background.createCopy();
    drawText(image, "BPM: " + bpm, {86, 0, 70, 30}, juce::Colours::white, 11.0f, juce::Justification::left);
    drawText(image, "V1.1", {671, 0, 70, 30}, juce::Colours::white, 11.0f, juce::Justification::left);
    return image;
}

// Exact comparison including alpha, with no tolerance. The right and bottom edges are exclusive,
// so {86, 0, 70, 30} covers x from 86 to 155 and y from 0 to 29.
int differingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    auto count = 0;
    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB())
                ++count;
    return count;
}

const juce::Rectangle<int> wholeWindow{0, 0, 720, 405};

TEST(EditorPaint, WithKnobsHiddenOnlyTheBackgroundAndTheTopLabelsArePainted)
{
    MoonsiftAudioProcessor processor;
    // Published before the window exists, so the very first paint already has these values.
    publish(processor, someReadouts());
    OpenEditor open(processor);

    const auto painted = paintOf(*open.editor);

    const auto background = firstBackground();
    EXPECT_EQ(differingPixels(painted, withTopLabels(background, "128"), wholeWindow), 0);
    // If the font drew nothing, both pictures above would be equal and the first check would pass;
    // this one would not.
    EXPECT_GT(differingPixels(painted, background, {86, 0, 70, 30}), 0) << "the tempo label is drawn";
}

TEST(EditorPaint, WithKnobsShownTheEightReadoutsAreDrawnUnderTheKnobs)
{
    MoonsiftAudioProcessor processor;
    // Set before the window opens, like the readouts, so that the window starts with its knobs
    // shown.
    processor.knobsShown = true;
    publish(processor, someReadouts());
    OpenEditor open(processor);

    const auto painted = paintOf(*open.editor);

    struct Label
    {
        const char* text;
        juce::Rectangle<float> area;
    };
    // The texts are written out by hand instead of taken from ReadoutText, so a change in its
    // wording or its areas fails here as well.
    const Label labels[] = {
        {"LEFT 2", {37, 250, 80, 30}},           {"DELAY: 1.25", {515, 170, 80, 30}},
        {"FEEDBACK: 0.70", {611, 170, 80, 30}},  {"PITCH L: -12", {37, 170, 80, 30}},
        {"PITCH R: 7", {133, 170, 80, 30}},      {"LFO: 0.80", {514, 250, 80, 30}},
        {"FREQUENCY: 2.00", {611, 250, 80, 30}}, {"MIX: 0.50", {132, 250, 80, 30}},
    };
    const auto background = firstBackground();
    auto expected = withTopLabels(background, "128");
    for (const auto& label : labels)
        drawText(expected, label.text, label.area, juce::Colours::ghostwhite, 10.0f,
                 juce::Justification::centred);
    EXPECT_EQ(differingPixels(painted, expected, wholeWindow), 0);
    // Compared with the untouched background, so each label must have left a mark of its own.
    for (const auto& label : labels)
        EXPECT_GT(differingPixels(painted, background, label.area.toNearestInt()), 0) << label.text;
}

TEST(EditorPaint, BypassedPaintLeavesExactlyTheStillBackground)
{
    MoonsiftAudioProcessor processor;
    processor.bypassed = true;
    // Knobs and readouts are switched on deliberately: they give paint something to draw, so the
    // check shows that bypass suppresses it.
    processor.knobsShown = true;
    publish(processor, someReadouts());
    OpenEditor open(processor);

    const auto painted = paintOf(*open.editor);

    const auto still = juce::ImageCache::getFromMemory(BinaryData::MoonBG_png, BinaryData::MoonBG_pngSize);
    // The still picture must fill the window exactly, as it is drawn at the origin without
    // scaling.
    ASSERT_EQ(still.getBounds(), wholeWindow);
    juce::Image expected(juce::Image::ARGB, 720, 405, true);
    {
        // The inner scope ends the Graphics before the pixels of expected are read.
        juce::Graphics g(expected);
        g.drawImageAt(still, 0, 0);
    }
    EXPECT_EQ(differingPixels(painted, expected, wholeWindow), 0);
    EXPECT_FALSE(open.inspect.timerRunning());
}

TEST(EditorPaint, PaintRestartsTheTimerWhileTheEffectRuns)
{
    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    // Two clicks switch bypass on and off again. The effect runs once more, but the timer is still
    // stopped, which is the state this test starts from.
    open.inspect.click("bypassButton");
    open.inspect.click("bypassButton");
    ASSERT_FALSE(open.inspect.timerRunning());

    // Called for its effect on the timer; the picture is dropped.
    paintOf(*open.editor);

    EXPECT_TRUE(open.inspect.timerRunning());
}

TEST(EditorPaint, ReadoutsFollowTheLatestProcessedBlock)
{
    MoonsiftAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    processor.knobsShown = true;
    setParameter(processor, "mix", 0.25f);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // Here the readouts come from the processor itself, not from publish. The buffer is silent
    // because the label follows the parameter, not the sound.
    processor.processBlock(buffer, midi);
    OpenEditor open(processor);

    const auto painted = paintOf(*open.editor);

    auto withMix = firstBackground();
    drawText(withMix, "MIX: 0.25", {132, 250, 80, 30}, juce::Colours::ghostwhite, 10.0f,
             juce::Justification::centred);
    // Only the area of the mix label is compared, since the expected picture holds none of the
    // other labels.
    EXPECT_EQ(differingPixels(painted, withMix, {132, 250, 80, 30}), 0);
}
} // namespace
