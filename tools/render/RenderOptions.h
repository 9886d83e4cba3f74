#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// Everything the command line asks of one render, as parsed from the arguments.
struct RenderOptions
{
    juce::File input;        // empty: render the embedded phrase
    juce::String outputPath; // a file path, or "-" for standard output
    juce::File plugin;       // empty: the Moonsift VST3 found by PluginLoader
    juce::String presetName; // empty: the plug-in's own defaults
    std::vector<std::pair<juce::String, juce::String>> parameterValues; // ID and value text, in order
    std::optional<double> tailSeconds; // empty: until the echoes have died away
    int blockSize = 512;
    bool bypass = false;
    bool floatOutput = false;
    bool quiet = false;
    juce::File spectrogram; // empty: no picture
    bool showHelp = false;
    bool listPresets = false;

    bool writesToStandardOutput() const { return outputPath == "-"; }
};

// Reads the arguments (without the program name) into options; the result's message is the one-line
// complaint about the first argument that makes no sense.
juce::Result parseRenderOptions(const juce::StringArray& arguments, RenderOptions& options);

juce::String renderHelpText();

inline constexpr int maximumBlockSize = 65536;
inline constexpr double maximumTailSeconds = 600.0;
// How long the default tail may grow while waiting for the echoes to die away.
inline constexpr double defaultTailCapSeconds = 60.0;
