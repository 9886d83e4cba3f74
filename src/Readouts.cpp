/*
 * Both sides trade slot indices through sharedIndex, whose fresh flag marks a set not yet read.
 */
#include "Readouts.h"

void ReadoutExchange::publish() noexcept
{
    writeIndex = sharedIndex.exchange(writeIndex | freshFlag, std::memory_order_acq_rel) & indexMask;
}

std::optional<Readouts> ReadoutExchange::latest() noexcept
{
    if ((sharedIndex.load(std::memory_order_relaxed) & freshFlag) != 0)
    {
        // Storing readIndex without the flag stops the same set being taken twice.
        readIndex = sharedIndex.exchange(readIndex, std::memory_order_acq_rel) & indexMask;
        anyReceived = true;
    }
    if (!anyReceived)
        return std::nullopt;
    return slots[(size_t)readIndex];
}
