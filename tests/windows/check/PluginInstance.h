#pragma once

#include "AudioClip.h"
#include "HostApplication.h"
#include "ParameterChanges.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <optional>
#include <string>
#include <vector>

// One instance of the plug-in as a host holds it: the audio component and its edit controller, made by
// the module's factory, initialised and connected to each other; torn down in reverse order.
class PluginInstance
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    PluginInstance(Steinberg::IPluginFactory& factory, const Steinberg::TUID componentClassId,
                   HostApplication& host);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // False, with error() saying which step failed, if any part could not be made.
    bool isReady() const { return error().empty(); }
    const std::string& error() const { return failure; }

    Steinberg::Vst::IComponent& component() { return *componentPart; }
    Steinberg::Vst::IEditController& controller() { return *controllerPart; }

    // The ID of the parameter with this title, as the controller lists it.
    std::optional<Steinberg::Vst::ParamID> parameterIdTitled(const std::string& title);

    // Runs `input` through the plug-in as one stretch of playback (stereo in and out, 32-bit floats,
    // blocks of blockSize at sampleRate), with `changes` applied in the first block.
    AudioClip process(const AudioClip& input, ParameterChanges& changes);

    // The component's state, and the state given back to component and controller as a host restores it.
    std::vector<char> saveState();
    bool restoreState(const std::vector<char>& state);

private:
    bool fail(const std::string& step);
    bool startProcessing();
    void stopProcessing();

    Steinberg::IPtr<Steinberg::Vst::IComponent> componentPart;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorPart;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPart;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> controllerConnection;
    bool componentInitialised = false;
    bool controllerInitialised = false;
    std::string failure;
};
