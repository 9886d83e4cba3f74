/*
 * Instantiates the four-double design kernel that the header's extern declaration leaves callers
 * to link against.
 */
#include "LoopFilterDesign.h"

template void loopFilterDesign::designRun<Avx2>(const Run&) noexcept;
