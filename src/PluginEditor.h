/*
 * Declares an editor component that overrides painting and stays tied to one processor.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MoonsiftAudioProcessor;

// The plug-in window.
class MoonsiftAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit MoonsiftAudioProcessorEditor(MoonsiftAudioProcessor& owner);
    ~MoonsiftAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;

private:
    // Held by reference, not owned, so the processor must outlive this editor.
    MoonsiftAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MoonsiftAudioProcessorEditor)
};
