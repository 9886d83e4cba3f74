#pragma once

#include <juce_events/juce_events.h>

#include <optional>

// Keeps the message thread between two callbacks from begin() until this object goes. A host may free an
// instance on a thread of its own while the plug-in's message thread runs its timers (the LV2 client starts
// such a thread inside the plug-in, and the parameter tree's timer runs there): what is destroyed while the
// pause lasts cannot be in use on that thread, nor be reached from it afterwards.
class MessageThreadPause
{
public:
    // Waits for the callback the message thread is in, if any, to end. Nothing to wait for on the message
    // thread itself, or where there is no message manager.
    void begin();

private:
    std::optional<juce::MessageManagerLock> lock;
};
