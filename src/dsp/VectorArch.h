#pragma once

#include <xsimd/xsimd.hpp>

#include <optional>

// The instruction sets the signal stages' vector kernels are built for, and the one place that chooses
// between them. A stage asks chosenVectorArch() when it is prepared and keeps that answer until the next
// prepare, so a block never mixes the two.
//
// A kernel is a template on the xsimd architecture, instantiated in a file of its own per instruction set;
// files named *Avx2.cpp are compiled for AVX2. Everything such a file compiles must be distinct per
// architecture (templated on it, or internal to the file): an inline function shared with the SSE2 build
// could be linked in from the AVX2 build and fault on a processor without AVX2.
enum class VectorArch
{
    sse2,
    avx2
};

using Sse2 = xsimd::sse2;
using Avx2 = xsimd::avx2;

// The widest instruction set this processor and its operating system run, unless a test has asked for
// another.
VectorArch chosenVectorArch() noexcept;

// For tests that run every kernel on both instruction sets: stages prepared from now on use arch (when the
// processor runs it), until this is called again with std::nullopt.
void overrideVectorArch(std::optional<VectorArch> arch) noexcept;
