#include "PluginEditor.h"

#include "PluginProcessor.h"

MoonsiftAudioProcessorEditor::MoonsiftAudioProcessorEditor(MoonsiftAudioProcessor& owner)
    : AudioProcessorEditor(owner), audioProcessor(owner)
{
    setSize(720, 405);
}

MoonsiftAudioProcessorEditor::~MoonsiftAudioProcessorEditor() = default;

void MoonsiftAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}
