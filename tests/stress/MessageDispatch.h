#pragma once

namespace juce
{
// The platform's message dispatch, which MessageManager::runDispatchLoopUntil runs as well; that function
// exists only when modal loops are enabled, and the plug-in is built without them.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Delivers the messages queued for the message thread: timer callbacks, asynchronous updates, clicks. The
// automation thread may post as fast as they are delivered, so this stops after a bounded number.
inline void deliverPendingMessages(int mostMessages = 500)
{
    for (int delivered = 0; delivered < mostMessages && juce::dispatchNextMessageOnSystemQueue(true);
         ++delivered)
    {
    }
}
