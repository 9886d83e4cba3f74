#include "BlockPlayer.h"
#include "EditorWorkout.h"
#include "MessageDispatch.h"
#include "ParameterAutomator.h"
#include "StressDuration.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Full-scale input through a loop whose gain stays below one, times the output factor of seven, stays
// far below this; a runaway loop or a corrupted buffer does not.
constexpr float outputBound = 1000.0f;

struct Configuration
{
    double sampleRate;
    int numChannels;
};

// Every rate a host may choose, each with both layouts, in an order that changes rate and layout at once.
const std::vector<Configuration> configurations{
    {8000.0, 2},   {384000.0, 1}, {44100.0, 2}, {11025.0, 1},  {192000.0, 2}, {48000.0, 1},
    {22050.0, 2},  {96000.0, 1},  {8000.0, 1},  {384000.0, 2}, {44100.0, 1},  {11025.0, 2},
    {192000.0, 1}, {48000.0, 2},  {22050.0, 1}, {96000.0, 2},  {88200.0, 2},  {176400.0, 1},
};

juce::AudioProcessor::BusesLayout layoutWith(int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    return layout;
}

juce::MemoryBlock savedState(juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

// A host reloading the project while it plays: the state as saved, or damaged on the way.
void restoreWhilePlaying(juce::AudioProcessor& processor, juce::Random& random)
{
    auto state = savedState(processor);
    if (random.nextBool() && state.getSize() > 0)
        for (int damage = random.nextInt(4); damage >= 0; --damage)
            state[(size_t)random.nextInt((int)state.getSize())] = (char)random.nextInt(256);
    processor.setStateInformation(state.getData(), (int)state.getSize());
}

// The state saved last restores exactly: into the instance itself after it changed, and into a new one.
void expectLastSavedStateRestores(MoonsiftAudioProcessor& processor, const Configuration& configuration,
                                  juce::Random& random)
{
    processor.prepareToPlay(configuration.sampleRate, 512);
    const auto saved = savedState(processor);

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(random.nextFloat());
    processor.setStateInformation(saved.getData(), (int)saved.getSize());
    processor.prepareToPlay(configuration.sampleRate, 512);
    EXPECT_EQ(savedState(processor), saved) << "restored into the instance that saved it";

    MoonsiftAudioProcessor fresh;
    fresh.setStateInformation(saved.getData(), (int)saved.getSize());
    fresh.prepareToPlay(configuration.sampleRate, 512);
    EXPECT_EQ(savedState(fresh), saved) << "restored into a new instance";
}

TEST(Stress, HoldsUpUnderAudioAutomationEditorAndStateAtOnceAtEveryRateAndLayout)
{
    const auto totalSeconds = stressSeconds(6.0);
    const auto secondsPerRun = juce::jlimit(0.2, 10.0, totalSeconds / (double)configurations.size());

    MoonsiftAudioProcessor processor;
    BlockPlayer player(processor, 1, outputBound);
    ParameterAutomator automator(processor, 2);
    EditorWorkout workout(processor, 3);
    juce::Random random(4);

    PlaybackFindings total;
    std::int64_t parameterChanges = 0;
    int runs = 0;
    int restores = 0;
    auto closeAt = Clock::now() + std::chrono::duration<double>(0.0);
    Clock::duration openingTime{};
    const auto end = Clock::now() + std::chrono::duration<double>(totalSeconds);
    while (runs < (int)configurations.size() || Clock::now() < end)
    {
        const auto& configuration = configurations[(size_t)runs % configurations.size()];
        SCOPED_TRACE(testing::Message() << "run " << runs << " at " << configuration.sampleRate << " Hz, "
                                        << configuration.numChannels << " channel(s)");

        // Between runs, never while a block is processed, as hosts do.
        if (random.nextBool())
            processor.releaseResources();
        ASSERT_TRUE(processor.setBusesLayout(layoutWith(configuration.numChannels)));
        processor.prepareToPlay(configuration.sampleRate, 1 << random.nextInt({5, 14}));

        player.start();
        automator.start();
        const auto runEnd = Clock::now() + std::chrono::duration<double>(secondsPerRun);
        while (Clock::now() < runEnd)
        {
            // The window stays open for a random while, often across a change of rate and layout. Opening it
            // decodes the whole background animation and costs far more than painting and clicking (under a
            // sanitizer, seconds), so it stays open at least as long as it took to open, and opens again only
            // while the test's time allows.
            if (!workout.isOpen() && Clock::now() + openingTime < end)
            {
                const auto openingStart = Clock::now();
                workout.open();
                openingTime = Clock::now() - openingStart;
                const auto span =
                    std::chrono::duration<double>(random.nextDouble() * juce::jmin(2.0, 2.0 * secondsPerRun));
                closeAt = Clock::now() + juce::jmax(span, std::chrono::duration<double>(openingTime));
            }
            if (workout.isOpen())
            {
                workout.paint();
                workout.operate();
                if (Clock::now() >= closeAt)
                    workout.close();
            }
            if (random.nextInt(3) == 0)
            {
                restoreWhilePlaying(processor, random);
                ++restores;
            }
            deliverPendingMessages();
        }
        parameterChanges += automator.stop();
        const auto findings = player.stop();

        EXPECT_GT(findings.blocks, 0);
        EXPECT_EQ(findings.nonFiniteSamples, 0);
        EXPECT_EQ(findings.samplesOverBound, 0) << "peak " << findings.peak;
        expectLastSavedStateRestores(processor, configuration, random);

        total.blocks += findings.blocks;
        total.samples += findings.samples;
        total.peak = juce::jmax(total.peak, findings.peak);
        ++runs;
    }

    RecordProperty("runs", runs);
    RecordProperty("blocks", std::to_string(total.blocks));
    RecordProperty("editorOpenings", workout.openings());
    std::cout << "stress: " << totalSeconds << " s, " << runs << " runs, " << total.blocks << " blocks, "
              << total.samples << " samples, peak " << total.peak << ", " << parameterChanges
              << " parameter changes, " << workout.openings() << " editor openings, " << workout.paints()
              << " paints, " << workout.actions() << " clicks and turns, " << restores
              << " restores while playing\n";
}
} // namespace
