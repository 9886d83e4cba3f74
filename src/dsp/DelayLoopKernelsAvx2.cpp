/*
 * Instantiates the Avx2 kernels that the header declares extern.
 */
#include "DelayLoopKernels.h"

template bool delayLoopKernels::mixRun<Avx2>(const Run&) noexcept;
template void delayLoopKernels::blendRun<Avx2>(const Run&) noexcept;
