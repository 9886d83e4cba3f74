#include "MessageThreadPause.h"

void MessageThreadPause::begin()
{
    if (!lock.has_value() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        lock.emplace();
}
