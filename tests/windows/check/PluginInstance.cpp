/*
 * Takes a plug-in through the VST3 host sequence: create and initialise the component, find its
 * processor, create and initialise the controller, connect the two and hand over the state. The
 * first step that fails records its name and ends the constructor, and the destructor then undoes
 * what the flags and pointers show as done. process() puts its blocks between startProcessing()
 * and stopProcessing(), so each call is a separate run. The other methods use the parts unchecked,
 * so ask isReady() first.
 */
#include "PluginInstance.h"

#include "HostText.h"

#include <public.sdk/source/common/memorystream.h>

#include <algorithm>

using namespace Steinberg;

namespace
{
// queryInterface() returns a reference that is already counted; owned() takes it over without
// adding another, so the smart pointer's release balances it. A null object or a refused interface
// gives a null pointer.
template <typename Interface> IPtr<Interface> queried(FUnknown* object, const TUID iid)
{
    Interface* result = nullptr;
    if (object == nullptr || object->queryInterface(iid, reinterpret_cast<void**>(&result)) != kResultOk)
        return nullptr;
    return owned(result);
}
} // namespace

PluginInstance::PluginInstance(IPluginFactory& factory, const TUID componentClassId, HostApplication& host)
{
    Vst::IComponent* component = nullptr;
    if (factory.createInstance(componentClassId, Vst::IComponent_iid, reinterpret_cast<void**>(&component)) !=
            kResultOk ||
        component == nullptr)
    {
        fail("creating the component");
        return;
    }
    componentPart = owned(component);
    if (componentPart->initialize(&host) != kResultOk)
    {
        fail("initialising the component");
        return;
    }
    // Set only after initialize() has succeeded, so that the destructor does not terminate a
    // component that was never initialised.
    componentInitialised = true;
    processorPart = queried<Vst::IAudioProcessor>(componentPart, Vst::IAudioProcessor_iid);
    if (!processorPart)
    {
        fail("finding the component's audio processor");
        return;
    }

    // The component names the class of its controller, and the same factory then makes it as a
    // separate object.
    TUID controllerClassId;
    Vst::IEditController* controller = nullptr;
    if (componentPart->getControllerClassId(controllerClassId) != kResultOk ||
        factory.createInstance(controllerClassId, Vst::IEditController_iid,
                               reinterpret_cast<void**>(&controller)) != kResultOk ||
        controller == nullptr)
    {
        fail("creating the edit controller");
        return;
    }
    controllerPart = owned(controller);
    if (controllerPart->initialize(&host) != kResultOk)
    {
        fail("initialising the edit controller");
        return;
    }
    controllerInitialised = true;

    componentConnection = queried<Vst::IConnectionPoint>(componentPart, Vst::IConnectionPoint_iid);
    controllerConnection = queried<Vst::IConnectionPoint>(controllerPart, Vst::IConnectionPoint_iid);
    // Each side learns only of the peer it is given, so the connection has to be made in both
    // directions.
    if (!componentConnection || !controllerConnection ||
        componentConnection->connect(controllerConnection) != kResultOk ||
        controllerConnection->connect(componentConnection) != kResultOk)
    {
        fail("connecting the component and the controller");
        return;
    }

    // A host hands the component's initial state to the controller before anything else.
    if (!restoreState(saveState()))
        fail("handing the component's state to the controller");
}

PluginInstance::~PluginInstance()
{
    // The two are parted before either is terminated, and the controller is terminated before the
    // component. The smart pointers release their references after this body, in reverse order of
    // declaration, so the objects are still there for these calls.
    if (componentConnection && controllerConnection)
    {
        componentConnection->disconnect(controllerConnection);
        controllerConnection->disconnect(componentConnection);
    }
    if (controllerInitialised)
        controllerPart->terminate();
    if (componentInitialised)
        componentPart->terminate();
}

// Returns false so that a caller can record the step and leave in one statement. A later failure
// replaces the earlier text, and isReady() is false from then on, also when processing fails.
bool PluginInstance::fail(const std::string& step)
{
    failure = step + " failed";
    return false;
}

bool PluginInstance::startProcessing()
{
    Vst::SpeakerArrangement inputs[] = {Vst::SpeakerArr::kStereo};
    Vst::SpeakerArrangement outputs[] = {Vst::SpeakerArr::kStereo};
    // The order matters: buses and processing setup are settled while the component is inactive,
    // then it is activated, and only then is processing switched on.
    if (processorPart->setBusArrangements(inputs, 1, outputs, 1) != kResultTrue)
        return fail("setting stereo buses");
    componentPart->activateBus(Vst::kAudio, Vst::kInput, 0, true);
    componentPart->activateBus(Vst::kAudio, Vst::kOutput, 0, true);

    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, sampleRate};
    if (processorPart->setupProcessing(setup) != kResultOk)
        return fail("setting up processing");
    if (componentPart->setActive(true) != kResultOk)
        return fail("activating the component");
    processorPart->setProcessing(true);
    return true;
}

// Undoes the last two steps of startProcessing() in reverse; the component must not be deactivated
// while it is still processing.
void PluginInstance::stopProcessing()
{
    processorPart->setProcessing(false);
    componentPart->setActive(false);
}

// Returns the first match in the controller's order, or nothing if no title matches exactly.
std::optional<Vst::ParamID> PluginInstance::parameterIdTitled(const std::string& title)
{
    for (int32 index = 0; index < controllerPart->getParameterCount(); ++index)
    {
        Vst::ParameterInfo info{};
        if (controllerPart->getParameterInfo(index, info) == kResultOk && asciiText(info.title) == title)
            return info.id;
    }
    return std::nullopt;
}

AudioClip PluginInstance::process(const AudioClip& input, ParameterChanges& changes)
{
    AudioClip output;
    // Silence of the full length is laid down first, so a failed start or block still returns a
    // clip as long as the input.
    output.channels.assign(2, std::vector<float>(input.frameCount(), 0.0f));
    if (!startProcessing())
        return output;

    // Input is copied into these two fixed buffers for each block, so their pointers stay the
    // same. The output pointers are moved along the output clip instead, and the plug-in writes
    // straight into it.
    std::vector<float> inputBlock[2];
    for (auto& channel : inputBlock)
        channel.resize(blockSize);
    float* inputPointers[] = {inputBlock[0].data(), inputBlock[1].data()};
    float* outputPointers[2] = {};

    Vst::AudioBusBuffers inputBus{};
    inputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputPointers;
    Vst::AudioBusBuffers outputBus{};
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = outputPointers;

    // The transport a host reports while playing at 120 beats per minute.
    Vst::ProcessContext context{};
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid |
                    Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kProjectTimeMusicValid;
    context.sampleRate = sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    ParameterChanges noChanges;
    for (size_t start = 0; start < input.frameCount(); start += blockSize)
    {
        // The last block may be shorter: 72000 frames make 140 blocks of 512 and one of 320.
        const auto frames = std::min<size_t>(blockSize, input.frameCount() - start);
        for (size_t channel = 0; channel < 2; ++channel)
        {
            // Reads two channels by index, so the input clip must be stereo.
            std::copy_n(input.channels[channel].begin() + static_cast<std::ptrdiff_t>(start), frames,
                        inputBlock[channel].begin());
            outputPointers[channel] = output.channels[channel].data() + start;
        }
        context.projectTimeSamples = static_cast<Vst::TSamples>(start);
        context.continousTimeSamples = static_cast<Vst::TSamples>(start);
        // Musical time counts quarter notes. A block starting at frame 12288 is 0.256 seconds in,
        // which at 120 beats per minute is 0.512 quarter notes.
        context.projectTimeMusic = static_cast<double>(start) / sampleRate * context.tempo / 60.0;

        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = static_cast<int32>(frames);
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        // The changes go in once; later blocks get an empty list, not a null pointer.
        data.inputParameterChanges = start == 0 ? &changes : &noChanges;
        data.processContext = &context;
        // Breaking out rather than returning lets stopProcessing() run. The blocks not reached
        // stay silent.
        if (processorPart->process(data) != kResultOk)
        {
            fail("processing a block");
            break;
        }
    }
    stopProcessing();
    return output;
}

std::vector<char> PluginInstance::saveState()
{
    MemoryStream stream;
    // A refused getState() gives an empty vector, which a caller cannot tell from an empty state.
    if (componentPart->getState(&stream) != kResultOk)
        return {};
    return {stream.getData(), stream.getData() + stream.getSize()};
}

bool PluginInstance::restoreState(const std::vector<char>& state)
{
    // The stream works on memory it can write to, so the caller's const bytes are copied first.
    std::vector<char> bytes(state);
    MemoryStream componentStream(bytes.data(), static_cast<TSize>(bytes.size()));
    if (componentPart->setState(&componentStream) != kResultOk)
        return false;
    // Hosts pass the result of this on to nobody: JUCE's controller answers "not implemented" from the
    // SDK's base class after it has taken the values.
    MemoryStream controllerStream(bytes.data(), static_cast<TSize>(bytes.size()));
    // This stream starts at the first byte again, where the component has already moved the
    // position of its own.
    controllerPart->setComponentState(&controllerStream);
    return true;
}
