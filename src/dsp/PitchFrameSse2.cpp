// The pitch frame and its transform built for SSE2 (every x86-64 processor runs it).

#include "PitchFrameKernel.h"

template void FrameTransform::forward<Sse2>(const float*, const float*, float*, float*) noexcept;
template void FrameTransform::inverse<Sse2>(float*, float*, float*, float*) noexcept;
template void runPitchFrame<Sse2>(const PitchFrameJob&) noexcept;
