#pragma once

#include <array>
#include <atomic>
#include <optional>

// The numbers the editor's readouts show: the host tempo and the eight sound parameters, as a block ran with
// them. The editor turns them into text; the audio thread only copies numbers.
struct Readouts
{
    // Whole beats per minute; empty until a block has run.
    std::optional<int> tempo;
    float balance = 0.0f;
    float delay = 0.0f;
    float feedback = 0.0f;
    float lfo = 0.0f;
    float frequency = 0.0f;
    float mix = 0.0f;
    float pitchLeft = 0.0f;
    float pitchRight = 0.0f;
};

// Carries the latest readouts from the audio thread to the editor. The audio thread never waits for the
// editor and the editor never sees a half-written set: each side owns one of three slots, and the third
// changes hands through a single atomic exchange.
class ReadoutExchange
{
public:
    // Audio thread: the slot to fill for this block, then publish it.
    Readouts& slotToWrite() noexcept { return slots[(size_t)writeIndex]; }
    void publish() noexcept;

    // Message thread: the most recently published set, or nothing before the first one.
    std::optional<Readouts> latest() noexcept;

private:
    static constexpr int freshFlag = 4;
    static constexpr int indexMask = 3;

    std::array<Readouts, 3> slots;
    int writeIndex = 0;
    int readIndex = 1;
    bool anyReceived = false;
    std::atomic<int> sharedIndex{2};
};
