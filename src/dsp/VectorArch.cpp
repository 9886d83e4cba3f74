#include "VectorArch.h"

#include <atomic>

namespace
{
// -1: no override.
std::atomic<int> forcedArch{-1};

bool processorRunsAvx2() noexcept
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // Unlike a bare CPUID test, this also asks whether the operating system saves the wide registers.
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
} // namespace

VectorArch chosenVectorArch() noexcept
{
    static const bool hasAvx2 = processorRunsAvx2();
    const int forced = forcedArch.load(std::memory_order_relaxed);
    if (forced == (int)VectorArch::sse2 || !hasAvx2)
        return VectorArch::sse2;
    return VectorArch::avx2;
}

void overrideVectorArch(std::optional<VectorArch> arch) noexcept
{
    forcedArch.store(arch ? (int)*arch : -1, std::memory_order_relaxed);
}
