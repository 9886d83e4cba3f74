#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The built plug-in as a host has it on screen: loaded through JUCE's hosting (a VST3 module by its path, an
// LV2 bundle by its manifest's URI), a few blocks run as a playing host runs them, and its editor put on the
// desktop as a window of its own.
class HostedEditorWindow
{
public:
    // The format is taken from the bundle's name (.vst3 or .lv2). Fails saying why.
    juce::Result load(const juce::File& bundle);
    // One block of silence, as a playing host runs: an LV2 host takes in what the editor sent with each
    // block.
    void play();
    juce::Result openEditor(juce::Point<int> topLeft);
    // As a host closes the window: the editor goes, the plug-in stays.
    void closeEditor();
    void unload();

    juce::AudioPluginInstance& plugin() { return *instance; }
    juce::AudioProcessorEditor& editor() { return *window; }

private:
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};
