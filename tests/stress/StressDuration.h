#pragma once

#include <juce_core/juce_core.h>

// How long a stress test runs: a few seconds by default, so that every test run has it, and as long as
// MOONSIFT_STRESS_SECONDS says for the long runs.
inline double stressSeconds(double defaultSeconds)
{
    const auto setting = juce::SystemStats::getEnvironmentVariable("MOONSIFT_STRESS_SECONDS", {});
    const auto seconds = setting.getDoubleValue();
    return seconds > 0.0 ? seconds : defaultSeconds;
}
