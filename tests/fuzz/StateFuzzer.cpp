#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

namespace juce
{
// The platform's message dispatch (the plug-in is built without modal loops, so without
// MessageManager::runDispatchLoopUntil).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Says what broke, so that a crash file explains itself, and stops the run.
[[noreturn]] void fail(const juce::String& what)
{
    std::fprintf(stderr, "state fuzzer: %s\n", what.toRawUTF8());
    __builtin_trap();
}

// Whatever a state did, every parameter holds a value a host can show and the processing can use.
void checkParameters(MoonsiftAudioProcessor& processor)
{
    for (const auto& spec : parameterTable)
    {
        const auto value = processor.parameters.getRawParameterValue(spec.id)->load();
        if (!(value >= spec.minimum && value <= spec.maximum))
            fail(juce::String(spec.id) + " holds " + juce::String(value));
        const auto normalised = processor.parameters.getParameter(spec.id)->getValue();
        if (!(normalised >= 0.0f && normalised <= 1.0f))
            fail(juce::String(spec.id) + " shows the host " + juce::String(normalised));
    }
}

juce::MemoryBlock savedState(MoonsiftAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

juce::String textOf(const juce::MemoryBlock& state)
{
    return juce::String::fromUTF8(static_cast<const char*>(state.getData()) + 8, (int)state.getSize() - 9);
}

// What the plug-in saves after taking a state, it takes back unchanged.
void checkSavedStateRestores(MoonsiftAudioProcessor& processor)
{
    const auto saved = savedState(processor);
    processor.setStateInformation(saved.getData(), (int)saved.getSize());
    const auto again = savedState(processor);
    if (again != saved)
        fail("the saved state changed when restored:\n" + textOf(saved) + "\nbecame\n" + textOf(again));
}

// The restored settings, bypass and preset included, reach the processing at the next prepare; the audio
// stays finite and bounded.
void checkProcessing(MoonsiftAudioProcessor& processor)
{
    processor.prepareToPlay(8000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i, (float)std::sin(0.05 * (i + 17 * channel)));
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!(std::abs(buffer.getSample(channel, i)) < 1000.0f))
                fail("output sample " + juce::String(buffer.getSample(channel, i)));
}

// The input as the host hands it over, and its bytes as the XML text of a well-formed blob, so that the
// fuzzer reaches the parser and the restore without having to find the header first.
juce::MemoryBlock asBlobText(const std::uint8_t* data, std::size_t size)
{
    juce::MemoryOutputStream blob;
    blob.writeInt(0x21324356);
    blob.writeInt((int)size);
    blob.write(data, size);
    blob.writeByte(0);
    return blob.getMemoryBlock();
}

void deliverPendingMessages()
{
    for (int delivered = 0; delivered < 100 && juce::dispatchNextMessageOnSystemQueue(true); ++delivered)
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Never shut down: the process ends right after the last input, and JUCE's shutdown would run after
    // the static objects it uses are gone.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t)std::numeric_limits<int>::max() / 2)
        return 0;

    const auto wrapped = asBlobText(data, size);
    for (const auto& [bytes, length] :
         {std::pair<const void*, std::size_t>{data, size},
          std::pair<const void*, std::size_t>{wrapped.getData(), wrapped.getSize()}})
    {
        MoonsiftAudioProcessor processor;
        processor.setStateInformation(bytes, (int)length);
        checkParameters(processor);
        checkSavedStateRestores(processor);
        checkProcessing(processor);
        checkParameters(processor);
    }
    deliverPendingMessages();
    return 0;
}
