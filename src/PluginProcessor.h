#pragma once

#include "MessageThreadPause.h"
#include "Parameters.h"
#include "Readouts.h"
#include "dsp/BlockParameters.h"
#include "dsp/PingPongDelay.h"
#include "dsp/PitchShifter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// One instance of the plug-in: buses, host answers, parameters, saved state and the per-block frame that
// runs the pitch shifter and the delay loop.
class MoonsiftAudioProcessor : public juce::AudioProcessor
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

    juce::CriticalSection processingLock;

private:
    PitchShifter pitchShifter;
    PingPongDelay delayLoop;
    int preparedChannels = 0;

public:
    // Settings mirrors: written by the editor on the message thread and by prepare-to-play on the host's
    // set-up thread, so every one of them is atomic.
    std::atomic<bool> bypassed{false};
    std::atomic<int> currentPreset{1};
    std::atomic<bool> presetChangeArmed{true};
    std::atomic<bool> knobsShown{false};

    juce::AudioProcessorValueTreeState parameters;

    // The readouts of the last processed block, for the editor.
    ReadoutExchange readouts;

    juce::AudioPlayHead::CurrentPositionInfo currentPosition;

private:
    float readParameter(const char* id) const;
    // Each parameter's value, in table order.
    std::array<std::atomic<float>*, parameterTable.size()> rawValues{};
    void readHostPosition();
    void publishReadouts();
    void reloadSettings();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MoonsiftAudioProcessor)
};
