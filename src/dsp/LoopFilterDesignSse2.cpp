/*
 * Instantiates the two-double design kernel; without it, callers' references to designRun<Sse2>
 * would not link.
 */
#include "LoopFilterDesign.h"

template void loopFilterDesign::designRun<Sse2>(const Run&) noexcept;
