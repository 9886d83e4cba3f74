#include "RestoredSettingsNotice.h"

void RestoredSettingsNotice::post()
{
    triggerAsyncUpdate();
}

void RestoredSettingsNotice::setListener(Listener* newListener) noexcept
{
    listener = newListener;
}

void RestoredSettingsNotice::handleAsyncUpdate()
{
    if (listener != nullptr)
        listener->settingsRestored();
}
