#include "InstanceProcessors.h"

#include "plugin/ConstructedProcessor.h"
#include "plugin/PluginProcessor.h"

#include <map>
#include <mutex>

namespace
{
// Hosts instantiate, activate and free instances on threads of their choosing, never the audio thread.
std::mutex guard;
std::map<LV2_Handle, MoonsiftAudioProcessor*> processors;
} // namespace

LV2_Handle InstanceProcessors::instantiate(const std::function<LV2_Handle()>& frameworkInstantiate)
{
    // One instantiation at a time, so the processor noted during it is the one it made.
    const std::lock_guard<std::mutex> lock(guard);
    ConstructedProcessor::take();
    auto* const handle = frameworkInstantiate();
    auto* const processor = ConstructedProcessor::take();
    if (handle != nullptr && processor != nullptr)
        processors[handle] = processor;
    return handle;
}

void InstanceProcessors::reset(LV2_Handle handle)
{
    const std::lock_guard<std::mutex> lock(guard);
    if (const auto found = processors.find(handle); found != processors.end())
        found->second->reset();
}

void InstanceProcessors::forget(LV2_Handle handle)
{
    const std::lock_guard<std::mutex> lock(guard);
    processors.erase(handle);
}
