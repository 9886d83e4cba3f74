#pragma once

#include <juce_core/juce_core.h>

// Putting a finished result where the user asked for it, all at once or not at all.
namespace OutputFile
{
// Fails when nothing could be written at file, before any time is spent rendering.
juce::Result checkWritable(const juce::File& file);

// Replaces file with data: written beside it under a hidden name and renamed, so a reader never sees half
// a file and a failure leaves nothing behind.
juce::Result replaceWith(const juce::File& file, const juce::MemoryBlock& data);

juce::Result writeToStandardOutput(const juce::MemoryBlock& data);
} // namespace OutputFile
