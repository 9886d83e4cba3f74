/*
 * Plays random blocks through a processor on a separate thread and tallies what comes out. start()
 * sizes the channel memory and installs the play head before it launches run(), which picks a
 * length, fills the input, makes the block call and checks the result in the same memory. The
 * findings and the random generator belong to the playing thread while it runs and have no lock,
 * so results are read only after stop() has joined it. The block call has no lock either and must
 * be set before start().
 */
#include "BlockPlayer.h"

#include <cmath>
#include <iterator>
#include <limits>

// Tempo as hosts have been seen to report it: sane, absent, zero, negative, absurdly large or not a number.
class BlockPlayer::ExtremePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        static constexpr double tempos[] = {120.0,
                                            99.9,
                                            0.0,
                                            -140.0,
                                            1.0e-300,
                                            1.0e12,
                                            std::numeric_limits<double>::max(),
                                            std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::quiet_NaN()};
        constexpr int numTempos = (int)std::size(tempos);

        const auto call = calls++;
        // The cycle is two longer than the table. With ten tempos, calls 0 to 9 report one each,
        // call 10 gives no position at all, and call 11 gives a position (704 samples, playing)
        // without a tempo. Call 12 starts again at 120.
        const auto choice = call % (numTempos + 2);
        if (choice == numTempos)
            return {};
        PositionInfo info;
        info.setTimeInSamples((juce::int64)call * 64);
        info.setIsPlaying(call % 3 != 0);
        if (choice < numTempos)
            info.setBpm(tempos[choice]);
        return info;
    }

private:
    // Only the audio thread asks.
    mutable int calls = 0;
};

BlockPlayer::BlockPlayer(juce::AudioProcessor& processorToPlay, std::uint32_t seed, float outputBound)
    : processor(processorToPlay), playHead(std::make_unique<ExtremePlayHead>()), bound(outputBound),
      random((juce::int64)seed)
{
    blockCall = [this](juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    { processor.processBlock(buffer, midi); };
}

BlockPlayer::~BlockPlayer()
{
    // Destroying a std::thread that is still joinable terminates the program. After an explicit
    // stop() the thread is no longer joinable and nothing is left to do.
    if (thread.joinable())
        stop();
}

void BlockPlayer::setBlockCall(BlockCall call)
{
    blockCall = std::move(call);
}

void BlockPlayer::start()
{
    // Input and output share one buffer, so it needs the larger of the two counts: one input and
    // two outputs take two channels.
    const auto numChannels =
        juce::jmax(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    // Each channel gets the full 8192 samples here, so run() can play any length without
    // allocating. The pointers are collected afterwards, since assign may move the storage they
    // point into.
    channelData.assign((size_t)numChannels, std::vector<float>((size_t)maxBlockSize, 0.0f));
    channelPointers.clear();
    for (auto& channel : channelData)
        channelPointers.push_back(channel.data());
    findings = {};
    processor.setPlayHead(playHead.get());
    // Set before the thread exists; otherwise run() could read false and end without playing a
    // block.
    keepPlaying = true;
    thread = std::thread([this] { run(); });
}

PlaybackFindings BlockPlayer::stop()
{
    keepPlaying = false;
    thread.join();
    // Only after the join, when the playing thread can no longer be inside a block that asks the
    // play head. The processor may outlive this player and must not keep a pointer to its play
    // head.
    processor.setPlayHead(nullptr);
    return findings;
}

void BlockPlayer::run()
{
    const auto numChannels = (int)channelPointers.size();
    juce::MidiBuffer midi;
    while (keepPlaying)
    {
        // Hosts favour small and power-of-two blocks but may send any length, empty ones included.
        int numSamples = 0;
        // One block in four has 0 to 64 samples, one in four is a power of two from 1 to 8192 (1
        // << 13 is exactly maxBlockSize), and the other half have any length from 0 to 8192.
        switch (random.nextInt(4))
        {
            case 0:
                numSamples = random.nextInt(65);
                break;
            case 1:
                numSamples = 1 << random.nextInt(14);
                break;
            default:
                numSamples = random.nextInt(maxBlockSize + 1);
                break;
        }

        fillInput(numChannels, numSamples);
        // The buffer refers to the channel memory without copying it, so what the processor writes
        // is what checkOutput reads.
        juce::AudioBuffer<float> buffer(channelPointers.data(), numChannels, numSamples);
        blockCall(buffer, midi);
        checkOutput(numChannels, numSamples);
        ++findings.blocks;
        findings.samples += numSamples;
    }
}

void BlockPlayer::fillInput(int numChannels, int numSamples)
{
    // Full-scale noise, a loud square, silence, one impulse or values that underflow into denormals.
    const auto kind = random.nextInt(5);
    // The kind is drawn once for the whole block, so all channels carry the same sort of signal.
    // Only the first numSamples values are overwritten; older output stays behind them, outside
    // the buffer.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = channelPointers[(size_t)channel];
        for (int i = 0; i < numSamples; ++i)
        {
            switch (kind)
            {
                case 0:
                    samples[i] = random.nextFloat() * 2.0f - 1.0f;
                    break;
                case 1:
                    // 37 samples up and 37 down, a period of 74 that starts afresh with each
                    // block.
                    samples[i] = (i / 37) % 2 == 0 ? 1.0f : -1.0f;
                    break;
                case 2:
                    samples[i] = 0.0f;
                    break;
                case 3:
                    samples[i] = i == 0 ? 1.0f : 0.0f;
                    break;
                default:
                    // Zero to six times the smallest denormal: sample 6 gets six times it, sample
                    // 7 gets zero again.
                    samples[i] = std::numeric_limits<float>::denorm_min() * (float)(i % 7);
                    break;
            }
        }
    }
}

void BlockPlayer::checkOutput(int numChannels, int numSamples)
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = channelPointers[(size_t)channel];
        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = samples[i];
            // Handled before the comparisons: NaN compares false with the bound and would pass
            // unnoticed, and an infinity would swallow the peak of the finite samples.
            if (!std::isfinite(sample))
            {
                ++findings.nonFiniteSamples;
                continue;
            }
            const auto magnitude = std::abs(sample);
            findings.peak = juce::jmax(findings.peak, magnitude);
            if (magnitude > bound)
                ++findings.samplesOverBound;
        }
    }
}
