#pragma once

// What the signal stages' hand-vectorised code may use. Every form performs the same IEEE operations lane by
// lane as the scalar code (none brings fused multiply-add), so whichever runs gives the same floats.

// SSE2 intrinsics: every x86-64 processor has them.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MOONSIFT_SSE2 1
#else
#define MOONSIFT_SSE2 0
#endif

// Kernels written for AVX2 (functions with the avx2 target attribute) and GCC's vector extensions: built by
// GCC and clang on x86-64, and an AVX2 kernel runs only where processorHasAvx2() says so.
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define MOONSIFT_AVX2_KERNELS 1
inline bool processorHasAvx2() noexcept
{
    return __builtin_cpu_supports("avx2");
}
#else
#define MOONSIFT_AVX2_KERNELS 0
#endif

// Loops that the compiler vectorises are built a second time for AVX2 and picked when the plug-in is loaded
// on a processor that has it. Only GCC on x86-64 Linux resolves such clones at load time; elsewhere the
// attribute is empty.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define MOONSIFT_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MOONSIFT_AVX2_CLONES
#endif
