#include "PluginProcessor.h"

#include "ConstructedProcessor.h"
#include "Parameters.h"
#include "ValueAnnouncement.h"
#include "dsp/EchoTail.h"
#include "editor/PluginEditor.h"
#include "state/SavedState.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Every sample leaves the pitch shifter one frame late and there is no dry path around it, so the whole
// output is this late at every rate; a host told so lines the track up with the others.
constexpr int shifterLatency = PitchShifter::fftSize;

size_t indexOf(const char* id)
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (std::strcmp(parameterTable[i].id, id) == 0)
            return i;
    jassertfalse;
    return 0;
}

// Tempo as the readout shows it: truncated toward zero, and kept inside int so that an absurd host value
// cannot make the conversion undefined.
int truncatedTempo(double bpm)
{
    if (!std::isfinite(bpm))
        return 0;
    const auto limit = (double)std::numeric_limits<int>::max();
    return (int)juce::jlimit(-limit, limit, bpm);
}
} // namespace

MoonsiftAudioProcessor::MoonsiftAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, juce::Identifier(parameterStateType),
                 createParameterLayout(wrapperType != wrapperType_LV2))
{
    // The tree finds a value by its name in a map; the audio thread reads them through these instead.
    for (size_t i = 0; i < parameterTable.size(); ++i)
        rawValues[i] = parameters.getRawParameterValue(parameterTable[i].id);
    // Some hosts ask before they prepare.
    setLatencySamples(shifterLatency);
    ConstructedProcessor::note(*this);
}

MoonsiftAudioProcessor::~MoonsiftAudioProcessor()
{
    // A host may free the instance on its own thread while the plug-in's message thread is inside the
    // parameter tree's timer, which reads the tree: let that callback end, and start no other, before the
    // members go.
    teardownPause.begin();
    ConstructedProcessor::forget(*this);
}

const juce::String MoonsiftAudioProcessor::getName() const
{
    return "Moonsift";
}

void MoonsiftAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    setLatencySamples(shifterLatency);
    preparedChannels = getTotalNumInputChannels();
    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32)juce::jmax(0, samplesPerBlock),
                                      (juce::uint32)preparedChannels};
    pitchShifter.prepare(spec);
    delayLoop.prepare(spec);
    reloadSettings();
    announceValuesToLv2Host();
}

void MoonsiftAudioProcessor::releaseResources() {}

void MoonsiftAudioProcessor::reset()
{
    const juce::ScopedLock lock(processingLock);
    pitchShifter.reset();
    delayLoop.reset();
}

void MoonsiftAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock lock(processingLock);
    const juce::ScopedNoDenormals noDenormals;

    // A host that changed the layout without preparing again gets only the channels the stages were sized
    // for.
    const auto numIn = juce::jmin(getTotalNumInputChannels(), preparedChannels, buffer.getNumChannels());
    const auto numOut = juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    readHostPosition();
    publishReadouts();

    pitchShifter.setPitches(readParameter(ParameterIds::pitchLeft), readParameter(ParameterIds::pitchRight));

    const auto block = readBlockParameters([this](const char* id) { return readParameter(id); });

    auto* left = numIn > 0 ? buffer.getWritePointer(0) : nullptr;
    auto* right = numIn > 1 ? buffer.getWritePointer(1) : nullptr;
    const bool isBypassed = bypassed.load();

    juce::dsp::AudioBlock<float> inputs(buffer.getArrayOfWritePointers(), (size_t)numIn, (size_t)numSamples);
    juce::dsp::ProcessContextReplacing<float> pitchContext(inputs);
    pitchContext.isBypassed = isBypassed || numIn < 1;
    pitchShifter.process(pitchContext);

    for (auto channel = numIn; channel < numOut; ++channel)
        buffer.clear(channel, 0, numSamples);

    if (!isBypassed && numSamples >= 1 && left != nullptr)
    {
        delayLoop.setParameters(block);
        delayLoop.process(left, right, numSamples);
    }

    for (auto channel = numIn; channel < numOut; ++channel)
        buffer.clear(channel, 0, numSamples);
}

double MoonsiftAudioProcessor::getTailLengthSeconds() const
{
    // The echoes ring for seconds, and a host that stops processing once the input is silent and the tail
    // has passed would cut them off. The wrappers ask whenever the host does and have no way to announce a
    // change, so the tail is worked out afresh from the settings in force at every question: a few reads
    // of atomic values and a logarithm, safe on any thread.
    const auto settings = readBlockParameters([this](const char* id) { return readParameter(id); });
    return EchoTail::secondsUntilSilent(settings, getSampleRate());
}

bool MoonsiftAudioProcessor::acceptsMidi() const
{
    return false;
}

bool MoonsiftAudioProcessor::producesMidi() const
{
    return false;
}

bool MoonsiftAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* MoonsiftAudioProcessor::createEditor()
{
    return new MoonsiftAudioProcessorEditor(*this, editorConnection());
}

bool MoonsiftAudioProcessor::hasEditor() const
{
    return true;
}

int MoonsiftAudioProcessor::getNumPrograms()
{
    return 1;
}

int MoonsiftAudioProcessor::getCurrentProgram()
{
    return 0;
}

void MoonsiftAudioProcessor::setCurrentProgram(int) {}

const juce::String MoonsiftAudioProcessor::getProgramName(int)
{
    // Hosts and validators treat a program without a name as broken.
    return "Default";
}

void MoonsiftAudioProcessor::changeProgramName(int, const juce::String&) {}

void MoonsiftAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto announce = [this](const char* id, float plainValue)
    {
        auto* parameter = parameters.getParameter(id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
        parameter->endChangeGesture();
    };
    announce(ParameterIds::bypass, bypassed.load() ? 1.0f : 0.0f);
    announce(ParameterIds::showKnobs, knobsShown.load() ? 1.0f : 0.0f);
    announce(ParameterIds::presets, (float)(rememberedPreset.load() + 1));

    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void MoonsiftAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = SavedState::readBlob(data, sizeInBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(parameterStateType))
        return;
    auto restored = juce::ValueTree::fromXml(*xml);
    // A parameter the document does not mention keeps its current value (JUCE alone would reset it).
    for (const auto& spec : parameterTable)
    {
        if (!restored.getChildWithProperty("id", spec.id).isValid())
        {
            juce::ValueTree child("PARAM");
            child.setProperty("id", spec.id, nullptr);
            child.setProperty("value", parameters.getRawParameterValue(spec.id)->load(), nullptr);
            restored.appendChild(child, nullptr);
        }
    }
    parameters.replaceState(restored);
    // Many hosts prepare first and restore after, so waiting for the next prepare would leave a restored
    // session running with the settings of a fresh instance: a bypassed effect would come back active.
    reloadSettings();
    restoredSettings.post();
    announceValuesToLv2Host();
}

bool MoonsiftAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

float MoonsiftAudioProcessor::readParameter(const char* id) const
{
    // A value from a hostile state or host can be anything: the signal stages only ever see values in range.
    const auto index = indexOf(id);
    const auto& spec = parameterTable[index];
    const auto value = rawValues[index]->load();
    if (!std::isfinite(value))
        return spec.defaultValue;
    return juce::jlimit(spec.minimum, spec.maximum, value);
}

void MoonsiftAudioProcessor::readHostPosition()
{
    auto* host = getPlayHead();
    if (host == nullptr)
        return;
    const auto position = host->getPosition();
    if (!position.hasValue())
        return;

    currentPosition = {};
    if (const auto signature = position->getTimeSignature())
    {
        currentPosition.timeSigNumerator = signature->numerator;
        currentPosition.timeSigDenominator = signature->denominator;
    }
    if (const auto loop = position->getLoopPoints())
    {
        currentPosition.ppqLoopStart = loop->ppqStart;
        currentPosition.ppqLoopEnd = loop->ppqEnd;
    }
    if (const auto frameRate = position->getFrameRate())
        currentPosition.frameRate = *frameRate;
    if (const auto seconds = position->getTimeInSeconds())
        currentPosition.timeInSeconds = *seconds;
    if (const auto lastBarStart = position->getPpqPositionOfLastBarStart())
        currentPosition.ppqPositionOfLastBarStart = *lastBarStart;
    if (const auto ppq = position->getPpqPosition())
        currentPosition.ppqPosition = *ppq;
    if (const auto origin = position->getEditOriginTime())
        currentPosition.editOriginTime = *origin;
    if (const auto bpm = position->getBpm())
        currentPosition.bpm = *bpm;
    if (const auto samples = position->getTimeInSamples())
        currentPosition.timeInSamples = *samples;
    currentPosition.isPlaying = position->getIsPlaying();
    currentPosition.isRecording = position->getIsRecording();
    currentPosition.isLooping = position->getIsLooping();
}

void MoonsiftAudioProcessor::publishReadouts()
{
    const auto value = [this](const char* id) { return rawValues[indexOf(id)]->load(); };

    auto& slot = readouts.slotToWrite();
    slot.tempo = truncatedTempo(currentPosition.bpm);
    slot.balance = value(ParameterIds::balance);
    slot.delay = value(ParameterIds::delay);
    slot.feedback = value(ParameterIds::feedback);
    slot.lfo = value(ParameterIds::lfo);
    slot.frequency = value(ParameterIds::frequency);
    slot.mix = value(ParameterIds::mix);
    slot.pitchLeft = value(ParameterIds::pitchLeft);
    slot.pitchRight = value(ParameterIds::pitchRight);
    readouts.publish();
}

void MoonsiftAudioProcessor::announceValuesToLv2Host()
{
    // The LV2 wrapper prepares the instance once, as it is created and after it has begun listening: the
    // host learns the starting values with the first block, and a restore's values with the block after it.
    // Other formats' hosts read the values themselves, and would take an announcement for an edit.
    if (wrapperType == wrapperType_LV2)
        announceEveryParameter(*this);
}

void MoonsiftAudioProcessor::markSettingsChanged(bool changed) noexcept
{
    // The settings and the remembered preset are saved with the state but are not parameters the host
    // watches: without a notice a host would not know that its session has changed.
    if (changed)
        updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
}

void MoonsiftAudioProcessor::reloadSettings()
{
    bypassed = readParameter(ParameterIds::bypass) != 0.0f;
    knobsShown = readParameter(ParameterIds::showKnobs) != 0.0f;
    rememberedPreset = (int)(readParameter(ParameterIds::presets) - 1.0f);
}

juce::AudioProcessorValueTreeState& MoonsiftAudioProcessor::parameterTree() noexcept
{
    return parameters;
}

std::optional<Readouts> MoonsiftAudioProcessor::latestReadouts() noexcept
{
    return readouts.latest();
}

bool MoonsiftAudioProcessor::isBypassed() const noexcept
{
    return bypassed.load();
}

void MoonsiftAudioProcessor::setBypassed(bool shouldBeBypassed) noexcept
{
    markSettingsChanged(bypassed.exchange(shouldBeBypassed) != shouldBeBypassed);
}

bool MoonsiftAudioProcessor::areKnobsShown() const noexcept
{
    return knobsShown.load();
}

void MoonsiftAudioProcessor::setKnobsShown(bool shouldBeShown) noexcept
{
    markSettingsChanged(knobsShown.exchange(shouldBeShown) != shouldBeShown);
}

int MoonsiftAudioProcessor::currentPreset() const noexcept
{
    return rememberedPreset.load();
}

void MoonsiftAudioProcessor::setCurrentPreset(int id) noexcept
{
    // The editor records a preset as it applies it, so even the same id comes with values a save will hold.
    rememberedPreset = id;
    markSettingsChanged(true);
}

bool MoonsiftAudioProcessor::isPresetChangeArmed() const noexcept
{
    return presetChangeArmed.load();
}

void MoonsiftAudioProcessor::setPresetChangeArmed(bool armed) noexcept
{
    presetChangeArmed = armed;
}

bool MoonsiftAudioProcessor::rearmPresetChange() noexcept
{
    return presetChangeArmed.exchange(true);
}

void MoonsiftAudioProcessor::setRestoredSettingsListener(RestoredSettingsNotice::Listener* listener) noexcept
{
    restoredSettings.setListener(listener);
}

void MoonsiftAudioProcessor::holdForNextEditor(std::shared_ptr<const void> kept) noexcept
{
    keptForNextEditor = std::move(kept);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MoonsiftAudioProcessor();
}
