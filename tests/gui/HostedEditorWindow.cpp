#include "HostedEditorWindow.h"

#include "host/HostedPlugin.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
} // namespace

juce::Result HostedEditorWindow::load(const juce::File& bundle)
{
    if (bundle.hasFileExtension(".vst3"))
        format = std::make_unique<juce::VST3PluginFormat>();
    else if (bundle.hasFileExtension(".lv2"))
        format = std::make_unique<juce::LV2PluginFormat>();
    else
        return juce::Result::fail(bundle.getFullPathName() + " is neither a VST3 nor an LV2 bundle");

    auto hosted = loadPlugin(*format, bundle.getFullPathName(), sampleRate, blockSize);
    if (hosted.instance == nullptr)
        return juce::Result::fail(hosted.error);
    instance = std::move(hosted.instance);

    instance->prepareToPlay(sampleRate, blockSize);
    for (auto block = 0; block < 4; ++block)
        play();
    return juce::Result::ok();
}

void HostedEditorWindow::play()
{
    juce::AudioBuffer<float> buffer(
        juce::jmax(instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock(buffer, midi);
}

juce::Result HostedEditorWindow::openEditor(juce::Point<int> topLeft)
{
    window.reset(instance->createEditorIfNeeded());
    if (window == nullptr)
        return juce::Result::fail("the plug-in made no editor");
    window->setTopLeftPosition(topLeft);
    window->addToDesktop(0);
    window->setVisible(true);
    return juce::Result::ok();
}

void HostedEditorWindow::closeEditor()
{
    window.reset();
}

void HostedEditorWindow::unload()
{
    window.reset();
    instance.reset();
    format.reset();
}
