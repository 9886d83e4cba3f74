#include "EditorInspector.h"
#include "editor/ReadoutText.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A readout's number and what the window shows for it.
struct ReadoutCase
{
    float Readouts::*field;
    float value;
    const char* shown;
};

std::ostream& operator<<(std::ostream& stream, const ReadoutCase& readoutCase)
{
    return stream << readoutCase.value << " shown as '" << readoutCase.shown << "'";
}

// The label drawn under the knob whose readout the field is.
std::string shownText(const Readouts& readouts, float Readouts::*field)
{
    const auto knob = std::find_if(knobTable.begin(), knobTable.end(),
                                   [field](const KnobDescription& entry) { return entry.readout == field; });
    if (knob == knobTable.end())
    {
        ADD_FAILURE() << "readout not drawn";
        return {};
    }
    return ReadoutText::knobLabels(readouts)[(size_t)std::distance(knobTable.begin(), knob)].text;
}

class ReadoutShown : public ::testing::TestWithParam<ReadoutCase>
{
};

TEST_P(ReadoutShown, AsTheWindowDrawsIt)
{
    const auto& readoutCase = GetParam();
    Readouts readouts;
    readouts.*readoutCase.field = readoutCase.value;
    EXPECT_EQ(shownText(readouts, readoutCase.field), readoutCase.shown);
}

INSTANTIATE_TEST_SUITE_P(
    BalanceWordsPitchTrimmingAndPrefixes, ReadoutShown,
    ::testing::Values(
        ReadoutCase{&Readouts::balance, 0.1f, "LEFT 4"}, ReadoutCase{&Readouts::balance, 0.2f, "LEFT 3"},
        ReadoutCase{&Readouts::balance, 0.3f, "LEFT 2"}, ReadoutCase{&Readouts::balance, 0.4f, "LEFT 1"},
        ReadoutCase{&Readouts::balance, 0.5f, "CENTRE"}, ReadoutCase{&Readouts::balance, 0.6f, "RIGHT 1"},
        ReadoutCase{&Readouts::balance, 0.7f, "RIGHT 2"}, ReadoutCase{&Readouts::balance, 0.8f, "RIGHT 3"},
        ReadoutCase{&Readouts::balance, 0.9f, "RIGHT 4"}, ReadoutCase{&Readouts::balance, 0.35f, "SPACE"},
        ReadoutCase{&Readouts::balance, 0.2999f, "SPACE"},
        ReadoutCase{&Readouts::balance, 0.29999998f, "LEFT 2"},
        ReadoutCase{&Readouts::pitchLeft, 7.0f, "PITCH L: 7"},
        ReadoutCase{&Readouts::pitchLeft, 12.0f, "PITCH L: 12"},
        ReadoutCase{&Readouts::pitchLeft, -12.0f, "PITCH L: -12"},
        ReadoutCase{&Readouts::pitchLeft, -5.0f, "PITCH L: -5"},
        ReadoutCase{&Readouts::pitchRight, 0.0f, "PITCH R: 0"},
        ReadoutCase{&Readouts::pitchRight, 0.5f, "PITCH R: 0.5"},
        ReadoutCase{&Readouts::delay, 1.25f, "DELAY: 1.25"},
        ReadoutCase{&Readouts::delay, 0.6f, "DELAY: 0.60"},
        ReadoutCase{&Readouts::feedback, 0.7f, "FEEDBACK: 0.70"},
        ReadoutCase{&Readouts::feedback, 0.0f, "FEEDBACK: 0.00"},
        ReadoutCase{&Readouts::lfo, 0.8f, "LFO: 0.80"}, ReadoutCase{&Readouts::lfo, 1.0f, "LFO: 1.00"},
        ReadoutCase{&Readouts::frequency, 2.0f, "FREQUENCY: 2.00"},
        ReadoutCase{&Readouts::mix, 0.5f, "MIX: 0.50"}));

TEST(ReadoutNumbers, AreWrittenWithSixDecimals)
{
    EXPECT_EQ(ReadoutText::numberText(0.5f), "0.500000");
    EXPECT_EQ(ReadoutText::numberText(7.0f), "7.000000");
    EXPECT_EQ(ReadoutText::numberText(-12.0f), "-12.000000");
    EXPECT_EQ(ReadoutText::numberText(0.3f), "0.300000");
}

TEST(ReadoutTempo, ShowsTheWholeTempoOrNothing)
{
    EXPECT_EQ(ReadoutText::tempoLabel(120), "BPM: 120");
    EXPECT_EQ(ReadoutText::tempoLabel(99), "BPM: 99");
    EXPECT_EQ(ReadoutText::tempoLabel(std::nullopt), "BPM: ");
}

TEST(ReadoutLabels, SitUnderTheirKnobs)
{
    struct Placement
    {
        float Readouts::*field;
        juce::Rectangle<float> area;
    };
    const Placement placements[] = {
        {&Readouts::balance, {37, 250, 80, 30}},     {&Readouts::delay, {515, 170, 80, 30}},
        {&Readouts::feedback, {611, 170, 80, 30}},   {&Readouts::pitchLeft, {37, 170, 80, 30}},
        {&Readouts::pitchRight, {133, 170, 80, 30}}, {&Readouts::lfo, {514, 250, 80, 30}},
        {&Readouts::frequency, {611, 250, 80, 30}},  {&Readouts::mix, {132, 250, 80, 30}},
    };
    const auto labels = ReadoutText::knobLabels(Readouts{});
    for (const auto& placement : placements)
    {
        // Give this readout alone a number no other label shows, and find the label that shows it.
        Readouts readouts;
        readouts.*placement.field = 0.5f;
        const auto marked = ReadoutText::knobLabels(readouts);
        auto found = 0;
        for (size_t index = 0; index < marked.size(); ++index)
            if (marked[index].text != labels[index].text)
            {
                ++found;
                EXPECT_EQ(marked[index].area, placement.area) << marked[index].text;
            }
        EXPECT_EQ(found, 1);
    }
}

class FixedPlayHead : public juce::AudioPlayHead
{
public:
    explicit FixedPlayHead(double tempo) { position.setBpm(tempo); }
    juce::Optional<PositionInfo> getPosition() const override { return position; }

private:
    PositionInfo position;
};

// One block at this tempo, with the parameters as they stand.
void processOneBlock(MoonsiftAudioProcessor& processor, double tempo)
{
    FixedPlayHead playHead(tempo);
    processor.setPlayHead(&playHead);
    processor.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    processor.setPlayHead(nullptr);
}

struct ParameterSetting
{
    const char* id;
    float value;
};

// Values away from the defaults on every knob, and the labels they show.
const ParameterSetting changedParameters[] = {
    {"balance", 0.3f},   {"delay", 1.25f}, {"feedback", 0.4f},    {"lfo", 0.15f},
    {"frequency", 3.5f}, {"mix", 0.25f},   {"pitchLeft", -12.0f}, {"pitchRight", 5.0f},
};

void setParameters(MoonsiftAudioProcessor& processor)
{
    for (const auto& setting : changedParameters)
        setParameter(processor, setting.id, setting.value);
}

struct Label
{
    const char* text;
    juce::Rectangle<float> area;
};

const Label changedLabels[] = {
    {"LEFT 2", {37, 250, 80, 30}},           {"DELAY: 1.25", {515, 170, 80, 30}},
    {"FEEDBACK: 0.40", {611, 170, 80, 30}},  {"PITCH L: -12", {37, 170, 80, 30}},
    {"PITCH R: 5", {133, 170, 80, 30}},      {"LFO: 0.15", {514, 250, 80, 30}},
    {"FREQUENCY: 3.50", {611, 250, 80, 30}}, {"MIX: 0.25", {132, 250, 80, 30}},
};

const Label defaultLabels[] = {
    {"CENTRE", {37, 250, 80, 30}},           {"DELAY: 0.60", {515, 170, 80, 30}},
    {"FEEDBACK: 0.70", {611, 170, 80, 30}},  {"PITCH L: 7", {37, 170, 80, 30}},
    {"PITCH R: 7", {133, 170, 80, 30}},      {"LFO: 0.80", {514, 250, 80, 30}},
    {"FREQUENCY: 2.00", {611, 250, 80, 30}}, {"MIX: 0.50", {132, 250, 80, 30}},
};

// What the editor's own paint leaves, without its children.
juce::Image paintOf(MoonsiftAudioProcessorEditor& editor)
{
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
    g.fillAll(juce::Colours::black);
    GifAnimation animation;
    animation.load();
    animation.draw(g, {0.0f, 0.0f, 720.0f, 405.0f});
    return image;
}

// What a later paint at the same frame leaves of the background on a fresh image: the animation relies on
// the window keeping the pixels it drew, so only the black fill may show.
juce::Image laterBackground()
{
    GifAnimation animation;
    animation.load();
    {
        juce::Image first(juce::Image::ARGB, 720, 405, true);
        juce::Graphics g(first);
        animation.draw(g, {0.0f, 0.0f, 720.0f, 405.0f});
    }
    juce::Image image(juce::Image::ARGB, 720, 405, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::black);
    animation.draw(g, {0.0f, 0.0f, 720.0f, 405.0f});
    return image;
}

void drawText(juce::Image& image, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
              float height, juce::Justification justification)
{
    juce::Graphics g(image);
    g.setColour(colour);
    g.setFont(juce::Font("Arial", height, juce::Font::bold));
    g.drawText(text, area, justification, true);
}

// The background with the two labels of the top edge, drawn white in Arial 11 bold.
juce::Image withTopLabels(const juce::Image& background, const juce::String& bpm)
{
    auto image = background.createCopy();
    drawText(image, "BPM: " + bpm, {86, 0, 70, 30}, juce::Colours::white, 11.0f, juce::Justification::left);
    drawText(image, "V1.1", {671, 0, 70, 30}, juce::Colours::white, 11.0f, juce::Justification::left);
    return image;
}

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

// The first background with the top labels and these labels under the knobs, as the window must show them.
template <size_t count>
juce::Image expectedWindow(const juce::String& bpm, const Label (&labels)[count],
                           const juce::Image& background = firstBackground())
{
    auto expected = withTopLabels(background, bpm);
    for (const auto& label : labels)
        drawText(expected, label.text, label.area, juce::Colours::ghostwhite, 10.0f,
                 juce::Justification::centred);
    return expected;
}

TEST(EditorPaint, WithKnobsHiddenOnlyTheBackgroundAndTheTopLabelsArePainted)
{
    MoonsiftAudioProcessor processor;
    setParameters(processor);
    processOneBlock(processor, 128.0);
    OpenEditor open(processor);

    const auto painted = paintOf(*open.editor);

    const auto background = firstBackground();
    EXPECT_EQ(differingPixels(painted, withTopLabels(background, "128"), wholeWindow), 0);
    EXPECT_GT(differingPixels(painted, background, {86, 0, 70, 30}), 0) << "the tempo label is drawn";
}

TEST(EditorPaint, WithKnobsShownTheEightReadoutsOfTheLastBlockAreDrawnUnderTheKnobs)
{
    MoonsiftAudioProcessor processor;
    setParameters(processor);
    processOneBlock(processor, 128.0);
    processor.editorConnection().setKnobsShown(true);
    OpenEditor open(processor);

    const auto painted = paintOf(*open.editor);

    EXPECT_EQ(differingPixels(painted, expectedWindow("128", changedLabels), wholeWindow), 0);
    const auto background = firstBackground();
    for (const auto& label : changedLabels)
        EXPECT_GT(differingPixels(painted, background, label.area.toNearestInt()), 0) << label.text;
}

TEST(EditorPaint, AFreshInstanceShowsItsDefaultsBeforeAnyBlockAndNoTempo)
{
    MoonsiftAudioProcessor processor;
    processor.editorConnection().setKnobsShown(true);
    OpenEditor open(processor);

    const auto painted = paintOf(*open.editor);

    EXPECT_EQ(differingPixels(painted, expectedWindow("", defaultLabels), wholeWindow), 0);
    const auto background = firstBackground();
    for (const auto& label : defaultLabels)
        EXPECT_GT(differingPixels(painted, background, label.area.toNearestInt()), 0) << label.text;
}

TEST(EditorPaint, BeforeAnyBlockTheReadoutsFollowTheKnobs)
{
    MoonsiftAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    processor.editorConnection().setKnobsShown(true);
    OpenEditor open(processor);
    ASSERT_EQ(differingPixels(paintOf(*open.editor), expectedWindow("", defaultLabels), wholeWindow), 0);

    for (const auto& setting : changedParameters)
        open.inspect.knob(setting.id).setValue(setting.value, juce::sendNotificationSync);
    const auto painted = paintOf(*open.editor);

    EXPECT_EQ(differingPixels(painted, expectedWindow("", changedLabels, laterBackground()), wholeWindow), 0);
}

TEST(EditorPaint, ReadoutsFollowTheLatestProcessedBlock)
{
    MoonsiftAudioProcessor processor;
    processOneBlock(processor, 90.0);
    processor.editorConnection().setKnobsShown(true);
    OpenEditor open(processor);
    EXPECT_EQ(differingPixels(paintOf(*open.editor), expectedWindow("90", defaultLabels), wholeWindow), 0);

    setParameters(processor);
    processOneBlock(processor, 128.0);
    processor.editorConnection().setKnobsShown(true);

    EXPECT_EQ(differingPixels(paintOf(*open.editor), expectedWindow("128", changedLabels, laterBackground()),
                              wholeWindow),
              0);
}

TEST(EditorPaint, BypassedPaintLeavesExactlyTheStillBackground)
{
    MoonsiftAudioProcessor processor;
    setParameters(processor);
    processOneBlock(processor, 128.0);
    processor.editorConnection().setBypassed(true);
    processor.editorConnection().setKnobsShown(true);
    OpenEditor open(processor);

    const auto painted = paintOf(*open.editor);

    const auto still = juce::ImageCache::getFromMemory(BinaryData::MoonBG_png, BinaryData::MoonBG_pngSize);
    ASSERT_EQ(still.getBounds(), wholeWindow);
    juce::Image expected(juce::Image::ARGB, 720, 405, true);
    {
        juce::Graphics g(expected);
        g.drawImageAt(still, 0, 0);
    }
    EXPECT_EQ(differingPixels(painted, expected, wholeWindow), 0);
    EXPECT_FALSE(open.inspect.timerRunning());
}

#if MOONSIFT_ANIMATED_BACKGROUND
// The window as the framework paints it: the editor and its children within the areas, over what the window
// held before.
void paintAreas(MoonsiftAudioProcessorEditor& editor, juce::Image& window,
                const juce::RectangleList<int>& areas)
{
    juce::Graphics g(window);
    if (g.reduceClipRegion(areas))
        editor.paintEntireComponent(g, false);
}

// Through the wrap, and as the readouts change: a window that repaints only what each tick asks shows what
// one repainted whole shows on the same tick, even over a window that held something else (the background's
// fill may be left out only where the animation's picture covers it).
TEST(EditorPaint, RepaintingWhatEachTickAsksShowsWhatAWholeRepaintShows)
{
    MoonsiftAudioProcessor tickedProcessor, wholeProcessor;
    tickedProcessor.editorConnection().setKnobsShown(true);
    wholeProcessor.editorConnection().setKnobsShown(true);
    OpenEditor ticked(tickedProcessor), whole(wholeProcessor);
    juce::Image tickedWindow(juce::Image::RGB, 720, 405, true);
    paintAreas(*ticked.editor, tickedWindow, wholeWindow);
    const auto frames = ticked.inspect.background().getNumFrames();
    ASSERT_GT(frames, 1);

    constexpr int readoutsChangeAt = 100;
    for (int tick = 1; tick <= frames + 3; ++tick)
    {
        // A tempo to show, and the block's readouts under the knobs: only the tick repaints the labels (a
        // knob that moved would repaint itself).
        if (tick == readoutsChangeAt)
            for (auto* processor : {&tickedProcessor, &wholeProcessor})
                processOneBlock(*processor, 128.0);
        paintAreas(*ticked.editor, tickedWindow, ticked.inspect.advance());
        whole.inspect.advance();
        juce::Image wholeWindowPainted(juce::Image::RGB, 720, 405, false);
        wholeWindowPainted.clear(wholeWindow, juce::Colours::magenta);
        paintAreas(*whole.editor, wholeWindowPainted, wholeWindow);
        if (tick % 16 == 0 || tick == readoutsChangeAt || tick >= frames - 1)
            ASSERT_EQ(differingPixels(tickedWindow, wholeWindowPainted, wholeWindow), 0) << "tick " << tick;
    }
}
#endif

TEST(EditorPaint, PaintRestartsTheTimerWhileTheEffectRuns)
{
    MoonsiftAudioProcessor processor;
    OpenEditor open(processor);
    open.inspect.click("bypassButton");
    open.inspect.click("bypassButton");
    ASSERT_FALSE(open.inspect.timerRunning());

    paintOf(*open.editor);

    EXPECT_TRUE(open.inspect.timerRunning());
}

} // namespace
