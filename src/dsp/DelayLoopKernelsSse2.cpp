/*
 * Instantiates the Sse2 kernels that the header declares extern.
 */
#include "DelayLoopKernels.h"

template bool delayLoopKernels::mixRun<Sse2>(const Run&) noexcept;
template void delayLoopKernels::blendRun<Sse2>(const Run&) noexcept;
