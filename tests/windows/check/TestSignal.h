#pragma once

#include "AudioClip.h"

// The stereo input every render uses: tone bursts and a noise burst followed by silence, so the
// pitch shifting, the echoes and the filter all leave their mark. It is computed with integer and
// plain floating-point arithmetic only (no maths library), so every platform makes the same samples.
AudioClip makeTestSignal(double sampleRate, size_t frameCount);
