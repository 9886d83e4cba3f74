#pragma once

#include <lv2/core/lv2.h>

#include <functional>

// The processor behind each LV2 handle the framework hands out. The framework's activate does nothing, yet a
// host activates an instance again to reset it (Ardour does before every bounce), and expects it to sound as
// a fresh one: activate must reach the processor to clear what the instance heard before.
namespace InstanceProcessors
{
// Runs the framework's instantiate and remembers the processor it made for the handle it returns.
LV2_Handle instantiate(const std::function<LV2_Handle()>& frameworkInstantiate);
// Clears the history of the processor behind the handle: its delay lines, filters and frames.
void reset(LV2_Handle handle);
void forget(LV2_Handle handle);
} // namespace InstanceProcessors
