#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The built VST3 as a host has it on screen: loaded through JUCE's hosting by its path, a few blocks run as a
// playing host runs them, and its editor put on the desktop as a window of its own.
class HostedEditorWindow
{
public:
    // Fails saying why.
    juce::Result load(const juce::File& bundle);
    juce::Result openEditor(juce::Point<int> topLeft);
    // As a host closes the window: the editor goes, the plug-in stays.
    void closeEditor();
    void unload();

    juce::AudioPluginInstance& plugin() { return *instance; }
    juce::AudioProcessorEditor& editor() { return *window; }

private:
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};
