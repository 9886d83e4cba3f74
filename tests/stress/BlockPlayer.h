#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// What the audio thread saw of the plug-in's output over one run.
struct PlaybackFindings
{
    std::int64_t blocks = 0;
    std::int64_t samples = 0;
    std::int64_t nonFiniteSamples = 0;
    std::int64_t samplesOverBound = 0;
    float peak = 0.0f;
};

// Plays blocks of random length, 0 to 8192 samples, through a processor on a thread of its own, the way a
// host's audio thread does, with a play head whose tempo takes every odd value a host may report. Every
// output sample is checked. Nothing on the playing thread allocates, so the processor's own allocations can
// be counted around each block.
class BlockPlayer
{
public:
    static constexpr int maxBlockSize = 8192;

    // How one block reaches the processor; replaceable so that a test can observe each call.
    using BlockCall = std::function<void(juce::AudioBuffer<float>&, juce::MidiBuffer&)>;

    BlockPlayer(juce::AudioProcessor& processorToPlay, std::uint32_t seed, float outputBound);
    ~BlockPlayer();

    void setBlockCall(BlockCall call);

    // Starts the audio thread with the processor's current channel count; the processor must be prepared.
    void start();
    // Stops and joins the audio thread, and returns what it found.
    PlaybackFindings stop();

private:
    class ExtremePlayHead;

    void run();
    void fillInput(int numChannels, int numSamples);
    void checkOutput(int numChannels, int numSamples);

    juce::AudioProcessor& processor;
    std::unique_ptr<ExtremePlayHead> playHead;
    BlockCall blockCall;
    const float bound;
    juce::Random random;
    std::vector<std::vector<float>> channelData;
    std::vector<float*> channelPointers;
    PlaybackFindings findings;
    std::atomic<bool> keepPlaying{false};
    std::thread thread;
};
