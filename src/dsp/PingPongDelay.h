#pragma once

#include "BlockParameters.h"

// The cross-fed delay loop that makes echoes alternate between left and right. Stand-in: passes audio
// through unchanged.
class PingPongDelay
{
public:
    void prepareDelayLoop(double sampleRate, int numChannels);
    // right is null for a mono block.
    void runDelayLoop(float* left, float* right, int numSamples, const BlockParameters& p);
};
