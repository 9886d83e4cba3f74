/*
 * Sets all parameters in turn from a separate thread, sweep after sweep, until stop() clears the
 * flag and joins. The change count is a plain integer written by that thread, so it is reset
 * before the thread starts and read only after the join.
 */
#include "ParameterAutomator.h"

#include <chrono>

ParameterAutomator::ParameterAutomator(juce::AudioProcessor& processorToAutomate, std::uint32_t seed)
    : processor(processorToAutomate), random((juce::int64)seed)
{
}

ParameterAutomator::~ParameterAutomator()
{
    if (thread.joinable())
        stop();
}

void ParameterAutomator::start()
{
    changes = 0;
    keepAutomating = true;
    thread = std::thread([this] { run(); });
}

std::int64_t ParameterAutomator::stop()
{
    keepAutomating = false;
    thread.join();
    return changes;
}

void ParameterAutomator::run()
{
    const auto& parameters = processor.getParameters();
    while (keepAutomating)
    {
        for (auto* parameter : parameters)
        {
            // About one change in four is wrapped in a gesture; the begin and end calls stay
            // paired within the same step.
            const bool inGesture = random.nextInt(4) == 0;
            if (inGesture)
                parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(nextValue());
            if (inGesture)
                parameter->endChangeGesture();
            ++changes;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

float ParameterAutomator::nextValue()
{
    // Four of the eight draws give the fixed values, one eighth each; the other half of the time
    // the value is random, from 0 up to but not including 1.
    switch (random.nextInt(8))
    {
        case 0:
            return 0.0f;
        case 1:
            return 1.0f;
        case 2:
            return -0.25f;
        case 3:
            return 1.25f;
        default:
            return random.nextFloat();
    }
}
