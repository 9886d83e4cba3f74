#include "ConstructedProcessor.h"

#include <atomic>

namespace
{
std::atomic<MoonsiftAudioProcessor*> latest{nullptr};
}

void ConstructedProcessor::note(MoonsiftAudioProcessor& processor) noexcept
{
    latest = &processor;
}

void ConstructedProcessor::forget(MoonsiftAudioProcessor& processor) noexcept
{
    auto* expected = &processor;
    latest.compare_exchange_strong(expected, nullptr);
}

MoonsiftAudioProcessor* ConstructedProcessor::take() noexcept
{
    return latest.exchange(nullptr);
}
