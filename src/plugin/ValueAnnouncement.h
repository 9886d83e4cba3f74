#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Tells every listener of the processor each parameter's current value, as if each had just changed.
// JUCE 7.0.5's LV2 wrapper sends a host a parameter's value (a patch:Set on the notify port) only when it
// sees that parameter change on the plug-in's side, so a host listening there would otherwise never learn
// the values an instance starts with, nor those a restored state left as they were. The wrapper queues
// what it hears without locking and sends it at the start of its next run; the announcement itself takes
// each parameter's listener lock, so it is made on the host's set-up or message thread, never in a block.
void announceEveryParameter(juce::AudioProcessor& processor);
