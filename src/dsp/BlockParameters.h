#pragma once

// The delay loop's parameters, read once per block, in their real-world units.
struct BlockParameters
{
    float balance = 0.5f;
    float delay = 0.6f; // seconds
    float feedback = 0.7f;
    float mix = 0.5f;
    float lfo = 0.8f;
    float frequency = 2.0f; // hertz
};
