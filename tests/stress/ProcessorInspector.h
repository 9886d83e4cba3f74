#pragma once

#include "PluginProcessor.h"

// Reaches the lock that processBlock holds for each whole block, for the checks on who makes it wait.
class ProcessorInspector
{
public:
    static juce::CriticalSection& processingLock(MoonsiftAudioProcessor& processor)
    {
        return processor.processingLock;
    }
};
