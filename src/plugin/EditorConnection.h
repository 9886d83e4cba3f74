#pragma once

#include "Readouts.h"
#include "RestoredSettingsNotice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

// What the editor may see and change of its processor: the parameters its knobs attach to, the readouts it
// draws, the settings it keeps in the processor so that they are saved with it, and the flag that decides
// whether the preset box's next change notification applies a preset. Called on the message thread only.
class EditorConnection
{
public:
    virtual juce::AudioProcessorValueTreeState& parameterTree() noexcept = 0;

    // The numbers the last processed block ran with, or nothing before the first block.
    virtual std::optional<Readouts> latestReadouts() noexcept = 0;

    virtual bool isBypassed() const noexcept = 0;
    virtual void setBypassed(bool shouldBeBypassed) noexcept = 0;
    virtual bool areKnobsShown() const noexcept = 0;
    virtual void setKnobsShown(bool shouldBeShown) noexcept = 0;
    // The preset box's item id of the preset last applied; 0 for none.
    virtual int currentPreset() const noexcept = 0;
    virtual void setCurrentPreset(int id) noexcept = 0;

    virtual bool isPresetChangeArmed() const noexcept = 0;
    virtual void setPresetChangeArmed(bool armed) noexcept = 0;
    // Arms the flag, and says whether it already was: a notification that finds it disarmed applies nothing.
    virtual bool rearmPresetChange() noexcept = 0;

    // Told on the message thread when a restored state has set the settings above; null for no one.
    virtual void setRestoredSettingsListener(RestoredSettingsNotice::Listener* listener) noexcept = 0;

    // Holds what an editor keeps of its pictures for the next editor of this processor, for as long as the
    // processor lives (the editor's own type: the processor only holds it).
    virtual void holdForNextEditor(std::shared_ptr<const void> kept) noexcept = 0;

protected:
    ~EditorConnection() = default;
};
