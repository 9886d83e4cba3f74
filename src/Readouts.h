#pragma once

#include <array>
#include <atomic>
#include <string>

// The nine texts the editor draws: the host tempo and the eight sound parameters.
struct Readouts
{
    std::string bpmText;
    std::string balanceText;
    std::string feedbackText;
    std::string delayText;
    std::string frequencyText;
    std::string mixText;
    std::string lfoText;
    std::string pitchLeftText;
    std::string pitchRightText;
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

    // Message thread: the most recently published set.
    Readouts latest();

private:
    static constexpr int freshFlag = 4;
    static constexpr int indexMask = 3;

    std::array<Readouts, 3> slots;
    int writeIndex = 0;
    int readIndex = 1;
    std::atomic<int> sharedIndex{2};
};
