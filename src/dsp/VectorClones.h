#pragma once

// Loops that the compiler vectorises are built a second time for AVX2 and picked when the plug-in is loaded
// on a processor that has it. Lane by lane both builds perform the same IEEE operations (AVX2 alone brings no
// fused multiply-add), so they give the same floats. Only GCC on x86-64 Linux resolves such clones at load
// time; elsewhere the attribute is empty.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define MOONSIFT_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MOONSIFT_AVX2_CLONES
#endif
