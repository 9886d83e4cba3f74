#pragma once

#include <juce_events/juce_events.h>

// Carries word of a restored state's settings to the open editor. Hosts restore on whichever thread they
// like, often while the window is open, and the window may only be touched on the message thread: the
// notice is posted from any thread and delivered there.
class RestoredSettingsNotice : private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual void settingsRestored() = 0;

    protected:
        ~Listener() = default;
    };

    // Any thread. Notices posted before the last one was delivered arrive as one.
    void post();

    // Message thread only; null for none.
    void setListener(Listener* newListener) noexcept;

private:
    void handleAsyncUpdate() override;

    Listener* listener = nullptr;
};
