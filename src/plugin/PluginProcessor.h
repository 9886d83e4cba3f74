#pragma once

#include "EditorConnection.h"
#include "MessageThreadPause.h"
#include "Parameters.h"
#include "Readouts.h"
#include "dsp/BlockParameters.h"
#include "dsp/PingPongDelay.h"
#include "dsp/PitchShifter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// One instance of the plug-in: buses, host answers, parameters, saved state and the per-block frame that
// runs the pitch shifter and the delay loop. The host sees the processor; its editor sees only the
// connection.
class MoonsiftAudioProcessor : public juce::AudioProcessor, private EditorConnection
{
    // The first member, so the last to go: the destructor begins the pause, and every other member is
    // destroyed while it lasts.
    MessageThreadPause teardownPause;

public:
    MoonsiftAudioProcessor();
    ~MoonsiftAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    // Clears what the instance has heard (frames, delay lines, filters), keeping its parameters.
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // The eleven parameters, addressed by their IDs.
    juce::AudioProcessorValueTreeState parameters;

    EditorConnection& editorConnection() noexcept { return *this; }

private:
    juce::AudioProcessorValueTreeState& parameterTree() noexcept override;
    std::optional<Readouts> latestReadouts() noexcept override;
    bool isBypassed() const noexcept override;
    void setBypassed(bool shouldBeBypassed) noexcept override;
    bool areKnobsShown() const noexcept override;
    void setKnobsShown(bool shouldBeShown) noexcept override;
    int currentPreset() const noexcept override;
    void setCurrentPreset(int id) noexcept override;
    bool isPresetChangeArmed() const noexcept override;
    void setPresetChangeArmed(bool armed) noexcept override;
    bool rearmPresetChange() noexcept override;
    void setRestoredSettingsListener(RestoredSettingsNotice::Listener* listener) noexcept override;
    void holdForNextEditor(std::shared_ptr<const void> kept) noexcept override;

    float readParameter(const char* id) const;
    void readHostPosition();
    void publishReadouts();
    void reloadSettings();
    void announceValuesToLv2Host();
    void markSettingsChanged(bool changed) noexcept;

    // Held by processBlock for the whole block.
    juce::CriticalSection processingLock;

    PitchShifter pitchShifter;
    PingPongDelay delayLoop;
    int preparedChannels = 0;

    // Settings mirrors: written by the editor on the message thread, and by prepare-to-play and state
    // restore on whichever threads the host calls them from, so every one of them is atomic.
    std::atomic<bool> bypassed{false};
    std::atomic<int> rememberedPreset{1};
    std::atomic<bool> presetChangeArmed{true};
    std::atomic<bool> knobsShown{false};
    RestoredSettingsNotice restoredSettings;
    // What the last editor kept for the next (see EditorConnection); touched on the message thread only.
    std::shared_ptr<const void> keptForNextEditor;

    // Each parameter's value, in table order.
    std::array<std::atomic<float>*, parameterTable.size()> rawValues{};

    ReadoutExchange readouts;
    juce::AudioPlayHead::CurrentPositionInfo currentPosition;

    // Tests that check the block's lock reach it through this one door.
    friend class ProcessorInspector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MoonsiftAudioProcessor)
};
