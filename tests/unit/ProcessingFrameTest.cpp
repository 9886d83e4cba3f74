/*
 * Drives a whole MoonsiftAudioProcessor the way a host would and checks what surrounds the sound
 * itself: bypass, readouts, channel handling, bus layouts and the answers given to the host. The
 * fixture attaches a fake play head and prepares for stereo at 48 kHz, 512 samples. Its tests then
 * set parameters or the head's position, push a block through in place, and read the result from
 * the buffer or from the readouts published for the editor. Tests that need an untouched processor
 * build their own.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Hands out whatever position a test last stored; until one is stored it reports none, which is a
// different case from a position that lacks a tempo.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    juce::Optional<PositionInfo> position;
};

juce::AudioPlayHead::PositionInfo positionWithTempo(double bpm)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm(bpm);
    return info;
}

// The fixed seed makes each run repeat the same samples, which lie between -1 and 1.
void fillWithNoise(juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random(seed);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i, random.nextFloat() * 2.0f - 1.0f);
}

// Compares exactly, with no tolerance, over the length of a; b must have that channel and at least
// as many samples.
bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample(channel, i) != b.getSample(channel, i))
            return false;
    return true;
}

// The host-facing setter takes a value from 0 to 1, so the plain value goes through the
// parameter's own range first. The id must exist, as the pointer is used unchecked.
void setPlain(MoonsiftAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

// What the editor would be handed: the numbers of the last processed block.
Readouts latestReadouts(MoonsiftAudioProcessor& processor)
{
    const auto readouts = processor.editorConnection().latestReadouts();
    // ASSERT cannot be used in a function that returns a value, so a missing readout is recorded
    // as a failure and default readouts are returned to let the test carry on.
    EXPECT_TRUE(readouts.has_value()) << "no block published its readouts";
    return readouts.value_or(Readouts{});
}

class ProcessingFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.setPlayHead(&playHead);
        processor.prepareToPlay(48000.0, 512);
    }

    void process(juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
    }

    // Declared before the processor so that it is destroyed after it: the processor is given a
    // pointer to this head.
    FakePlayHead playHead;
    MoonsiftAudioProcessor processor;
};

TEST_F(ProcessingFrame, BypassedBlocksLeaveTheAudioUntouchedAndStillRefreshTheReadouts)
{
    // Set after SetUp has prepared the processor, because preparing takes the bypass state from
    // the parameter, which is still off here.
    processor.editorConnection().setBypassed(true);
    setPlain(processor, "delay", 1.25f);
    playHead.position = positionWithTempo(133.7);

    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        fillWithNoise(buffer, block);
        // Processing overwrites the buffer in place, so the input has to be copied first.
        const auto input = buffer;
        process(buffer);
        EXPECT_TRUE(sameSamples(buffer, input, 0));
        EXPECT_TRUE(sameSamples(buffer, input, 1));
    }

    const auto readouts = latestReadouts(processor);
    // The tempo is cut, not rounded: 133.7 reads as 133.
    EXPECT_EQ(readouts.tempo, 133);
    EXPECT_FLOAT_EQ(readouts.delay, 1.25f);
}

TEST_F(ProcessingFrame, PrepareWithTheBypassParameterOnBypassesTheFollowingBlocks)
{
    setPlain(processor, "bypass", 1.0f);
    // Changing the parameter does not bypass by itself; the next prepare carries it over.
    EXPECT_FALSE(processor.editorConnection().isBypassed());
    processor.prepareToPlay(48000.0, 512);
    EXPECT_TRUE(processor.editorConnection().isBypassed());
}

// Only the two pitches and the balance are set; the other expected values are the defaults of a
// new processor, so changing a default means changing them here.
TEST_F(ProcessingFrame, ReadoutsCarryEveryParameterAsTheBlockReadIt)
{
    setPlain(processor, "pitchLeft", -12.0f);
    setPlain(processor, "pitchRight", 0.0f);
    setPlain(processor, "balance", 0.3f);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    process(buffer);

    const auto readouts = latestReadouts(processor);
    EXPECT_FLOAT_EQ(readouts.balance, 0.3f);
    EXPECT_FLOAT_EQ(readouts.delay, 0.6f);
    EXPECT_FLOAT_EQ(readouts.feedback, 0.7f);
    EXPECT_FLOAT_EQ(readouts.lfo, 0.8f);
    EXPECT_FLOAT_EQ(readouts.frequency, 2.0f);
    EXPECT_FLOAT_EQ(readouts.mix, 0.5f);
    EXPECT_FLOAT_EQ(readouts.pitchLeft, -12.0f);
    EXPECT_FLOAT_EQ(readouts.pitchRight, 0.0f);
}

TEST_F(ProcessingFrame, TempoReadoutFollowsTheHost)
{
    struct Case
    {
        const char* what;
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
        int expected;
    };
    // The order matters, since one processor runs through all the cases: the last one expects the
    // 140 left by the case before it. The tempo of 1e12 is held at the largest 32-bit int.
    const Case cases[] = {
        {"tempo 99.9 truncates", positionWithTempo(99.9), 99},
        {"a position without tempo means 120", juce::AudioPlayHead::PositionInfo{}, 120},
        {"an absurd tempo stays inside int", positionWithTempo(1.0e12), 2147483647},
        {"tempo 140", positionWithTempo(140.0), 140},
        {"no position keeps the last tempo", juce::nullopt, 140},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        playHead.position = c.position;
        juce::AudioBuffer<float> buffer(2, 32);
        buffer.clear();
        process(buffer);
        EXPECT_EQ(latestReadouts(processor).tempo, c.expected);
    }

    // Having no play head at all acts like a head without a position: the 140 stays.
    processor.setPlayHead(nullptr);
    juce::AudioBuffer<float> buffer(2, 32);
    process(buffer);
    EXPECT_EQ(latestReadouts(processor).tempo, 140);
}

// Uses no fixture, so no play head is ever attached. Before the first block there are no readouts
// at all; after it the tempo is the starting value.
TEST(ProcessingFrameReadouts, WithoutAnyHostReportTheTempoIs120)
{
    MoonsiftAudioProcessor processor;
    EXPECT_FALSE(processor.editorConnection().latestReadouts().has_value());
    processor.prepareToPlay(44100.0, 128);
    juce::AudioBuffer<float> buffer(2, 128);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    EXPECT_EQ(latestReadouts(processor).tempo, 120);
}

TEST_F(ProcessingFrame, ZeroSampleBlocksUpdateTheReadouts)
{
    setPlain(processor, "mix", 0.25f);
    juce::AudioBuffer<float> empty(2, 0);
    process(empty);
    EXPECT_FLOAT_EQ(latestReadouts(processor).mix, 0.25f);
}

TEST_F(ProcessingFrame, ChannelsTheStagesWereNotPreparedForAreCleared)
{
    // Prepared for mono, then handed a stereo block without a new prepare.
    processor.setPlayConfigDetails(1, 1, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);

    juce::AudioBuffer<float> buffer(2, 256);
    fillWithNoise(buffer, 7);
    process(buffer);
    // The channel was filled with noise, so zeros here can only come from the processing.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(buffer.getSample(1, i), 0.0f);
}

TEST_F(ProcessingFrame, MonoBlocksTouchOnlyChannelZero)
{
    processor.setPlayConfigDetails(1, 1, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);

    // Eight times the 512 samples announced in prepareToPlay, so this also covers a block longer
    // than promised.
    juce::AudioBuffer<float> buffer(1, 4096);
    fillWithNoise(buffer, 3);
    process(buffer);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)));
}

TEST(ProcessorShell, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        Set input;
        Set output;
        bool accepted;
    };
    const Case cases[] = {
        {"stereo to stereo", Set::stereo(), Set::stereo(), true},
        {"mono to mono", Set::mono(), Set::mono(), true},
        {"mono to stereo", Set::mono(), Set::stereo(), false},
        {"stereo to mono", Set::stereo(), Set::mono(), false},
        {"surround", Set::create5point1(), Set::create5point1(), false},
        {"disabled output", Set::disabled(), Set::disabled(), false},
        {"disabled input, stereo output", Set::disabled(), Set::stereo(), false},
    };
    MoonsiftAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.input);
        layout.outputBuses.add(c.output);
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), c.accepted) << c.what;
    }
    // Asking about layouts must not apply them: after all the queries the processor still has its
    // stereo buses.
    EXPECT_EQ(processor.getBusesLayout().getMainInputChannelSet(), Set::stereo());
    EXPECT_EQ(processor.getBusesLayout().getMainOutputChannelSet(), Set::stereo());
}

TEST(ProcessorShell, AnswersTheHostsQuestions)
{
    MoonsiftAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "Moonsift");
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(processor.getLatencySamples(), 0);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getBypassParameter(), nullptr);

    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default");
    // With a single program, index 3 is out of range; both this call and the renaming must leave
    // everything as it was.
    processor.setCurrentProgram(3);
    processor.changeProgramName(0, "Renamed");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default");
}

TEST(ProcessorShell, EachEditorIsFreshAndSizedForTheWindow)
{
    MoonsiftAudioProcessor processor;
    for (int i = 0; i < 3; ++i)
    {
        // The caller owns the editor, so each one is deleted at the end of its pass, before the
        // next is created and while the processor still exists.
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getWidth(), 720);
        EXPECT_EQ(editor->getHeight(), 405);
    }
}
} // namespace
