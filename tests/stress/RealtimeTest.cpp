/*
 * Checks on the audio thread itself that processBlock makes no heap allocation and that painting
 * the editor does not make it wait for its lock. Both tests replace the player's block call with a
 * wrapper that measures around processBlock, while the automator runs on its own thread and the
 * editor on the test's. The wrapper's tallies are judged after player.stop() has joined the audio
 * thread. A separate test first shows that the allocation counter notices the usual kinds of
 * allocation, without which a count of zero would mean nothing.
 */
#include "AllocationCounter.h"
#include "BlockPlayer.h"
#include "EditorWorkout.h"
#include "ParameterAutomator.h"
#include "ProcessorInspector.h"
#include "StressDuration.h"

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr float outputBound = 1000.0f;

struct Configuration
{
    double sampleRate;
    int numChannels;
    int announcedBlockSize;
};

// The player sends up to 8192 samples whatever was announced, so in every configuration but the
// 384 kHz one blocks can be longer than the processor was told to expect.
const Configuration configurations[] = {
    {48000.0, 2, 512}, {44100.0, 1, 64}, {384000.0, 2, 8192}, {8000.0, 1, 32}, {96000.0, 2, 16},
};

// The layout is set before prepareToPlay, so the processor prepares for these channels, and before
// BlockPlayer::start(), which reads the channel counts.
void prepare(MoonsiftAudioProcessor& processor, const Configuration& configuration)
{
    const auto set =
        configuration.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    ASSERT_TRUE(processor.setBusesLayout(layout));
    processor.prepareToPlay(configuration.sampleRate, configuration.announcedBlockSize);
}

// Runs the editor on the message thread for the given time while the player and the automator run.
void keepEditorBusy(EditorWorkout& workout, double seconds, const std::function<void()>& paint)
{
    workout.open();
    // Taken after open(), so a slow opening does not eat into the time for painting. The clock is
    // read only between rounds, so the last round may run past the end.
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
    {
        paint();
        workout.operate();
    }
    workout.close();
}

// A write to a volatile is observable, which keeps the compiler from removing an allocation whose
// result is otherwise unused. The memory is freed by the time the pointer is stored or soon after,
// so the pointer must not be followed.
const void* volatile allocationSink = nullptr;

struct AllocationKind
{
    const char* name;
    std::function<void()> allocate;
};

TEST(RealTime, TheAllocationCounterSeesEveryKindOfHeapAllocation)
{
    const std::vector<AllocationKind> kinds{
        {"operator new", [] { allocationSink = std::make_unique<int[]>(100).get(); }},
        {"juce::HeapBlock (malloc)", [] { allocationSink = juce::HeapBlock<float>(100).get(); }},
        {"juce::HeapBlock (calloc)", [] { allocationSink = juce::HeapBlock<float>(100, true).get(); }},
        {"juce::String",
         [] { allocationSink = juce::String("a string too long for any small buffer").toRawUTF8(); }},
        {"std::vector growth",
         []
         {
             // An empty vector that grows by push_back has to fetch its first storage from the
             // heap.
             std::vector<double> values;
             values.push_back(1.0);
             allocationSink = values.data();
         }},
    };
    for (const auto& kind : kinds)
    {
        const AllocationCounter counter;
        kind.allocate();
        EXPECT_GT(counter.count(), 0) << kind.name;
    }
}

// The blocks of random length that a host sends, with every parameter automated and the editor open,
// painting and being operated: not one heap allocation inside processBlock, first block included.
TEST(RealTime, ProcessBlockNeverAllocatesWhateverTheHostAndTheEditorDo)
{
    // The time is shared out: the default 4 seconds give each of the five configurations 0.8
    // seconds.
    const auto secondsPerConfiguration = stressSeconds(4.0) / (double)std::size(configurations);
    for (const auto& configuration : configurations)
    {
        SCOPED_TRACE(testing::Message()
                     << configuration.sampleRate << " Hz, " << configuration.numChannels
                     << " channel(s), announced block size " << configuration.announcedBlockSize);
        // A new processor for each configuration, so anything it might set up lazily in its first
        // block is caught each time.
        MoonsiftAudioProcessor processor;
        prepare(processor, configuration);

        BlockPlayer player(processor, 11, outputBound);
        std::int64_t allocations = 0;
        player.setBlockCall(
            [&](juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
            {
                // The counter sees the calling thread only, so what the editor and the automator
                // allocate meanwhile does not count against the processor.
                const AllocationCounter counter;
                processor.processBlock(buffer, midi);
                allocations += counter.count();
            });
        ParameterAutomator automator(processor, 12);
        EditorWorkout workout(processor, 13);

        player.start();
        automator.start();
        keepEditorBusy(workout, secondsPerConfiguration, [&] { workout.paint(); });
        automator.stop();
        // The join makes the plain allocations variable readable here; before it, the audio thread
        // may still be adding to it.
        const auto findings = player.stop();

        // Without a single block played, zero allocations would prove nothing.
        EXPECT_GT(findings.blocks, 0);
        EXPECT_EQ(allocations, 0) << "over " << findings.blocks << " blocks";
    }
}

// processBlock holds processingLock for the whole block, so anyone else who takes it makes the audio thread
// wait. The check: before each block the audio thread tries the lock and counts the times it is taken.
struct Painter
{
    const char* name;
    bool holdsProcessingLock;
    // The outcome to expect, as opposed to holdsProcessingLock, which says what the painter does.
    bool audioThreadMayWait;
};

class ProcessingLockContention : public ::testing::TestWithParam<Painter>
{
};

TEST_P(ProcessingLockContention, AudioThreadWaitsOnlyForAPainterThatTakesTheLock)
{
    const auto& painter = GetParam();
    MoonsiftAudioProcessor processor;
    prepare(processor, configurations[0]);

    BlockPlayer player(processor, 21, outputBound);
    std::atomic<std::int64_t> contendedBlocks{0};
    player.setBlockCall(
        [&](juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
        {
            // A successful try keeps the lock through the block, so nobody can take it between the
            // check and processBlock. processBlock takes it again on the same thread, which works
            // because juce::CriticalSection is re-entrant.
            if (ProcessorInspector::processingLock(processor).tryEnter())
            {
                processor.processBlock(buffer, midi);
                ProcessorInspector::processingLock(processor).exit();
            }
            else
            {
                // Counts a lock held by any other thread, the automator's included, so a count of
                // zero covers more than painting. The processBlock call that follows then waits
                // for the lock as it would in a host.
                ++contendedBlocks;
                processor.processBlock(buffer, midi);
            }
        });
    ParameterAutomator automator(processor, 22);
    EditorWorkout workout(processor, 23);

    player.start();
    automator.start();
    // By default one second for each painter.
    keepEditorBusy(workout, stressSeconds(4.0) / 4.0,
                   [&]
                   {
                       if (painter.holdsProcessingLock)
                       {
                           // Held for the whole paint, long enough for blocks on the audio thread
                           // to run into it.
                           const juce::ScopedLock lock(ProcessorInspector::processingLock(processor));
                           workout.paint();
                       }
                       else
                       {
                           workout.paint();
                       }
                   });
    automator.stop();
    const auto findings = player.stop();

    // Enough paints and blocks must have happened for the two to have had a chance to collide.
    EXPECT_GT(workout.paints(), 10);
    EXPECT_GT(findings.blocks, 10);
    // The painter that holds the lock is the control case: it must produce contention, which shows
    // that a zero for the editor is not just a blind check.
    if (painter.audioThreadMayWait)
        EXPECT_GT(contendedBlocks.load(), 0) << "the check sees a waiting audio thread";
    else
        EXPECT_EQ(contendedBlocks.load(), 0)
            << "over " << findings.blocks << " blocks and " << workout.paints() << " paints";
}

// The painter's name becomes the end of the test's name, so it has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Painters, ProcessingLockContention,
                         ::testing::Values(Painter{"theEditor", false, false},
                                           Painter{"aPainterHoldingTheLock", true, true}),
                         [](const auto& painterInfo) { return std::string(painterInfo.param.name); });
} // namespace
