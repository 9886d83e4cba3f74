// The pitch frame and its transform built for AVX2 (this file is compiled with -mavx2).

#include "PitchFrameKernel.h"

template void FrameTransform::forward<Avx2>(const float*, const float*, float*, float*) noexcept;
template void FrameTransform::inverse<Avx2>(float*, float*, float*, float*) noexcept;
template void runPitchFrame<Avx2>(const PitchFrameJob&) noexcept;
