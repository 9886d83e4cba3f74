#pragma once

#include <cstdint>

// The heap allocations the calling thread has made since the process started. Every malloc, calloc,
// realloc and aligned allocation of the process, operator new's included, passes through this test
// executable's own definitions of them, which count before handing over to the C library.
std::int64_t allocationsOnThisThread() noexcept;

// Counts the calling thread's allocations from its construction on.
class AllocationCounter
{
public:
    AllocationCounter() noexcept : start(allocationsOnThisThread()) {}

    std::int64_t count() const noexcept { return allocationsOnThisThread() - start; }

private:
    std::int64_t start;
};
