#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A whole-number parameter that tells the host it moves in steps. JUCE's own integer parameter counts as
// continuous, so a VST3 host would offer automation lanes and generic controls that stop between the
// numbers; this one gives the host its step count, and a range of two values is a switch.
class SteppedParameter : public juce::AudioParameterInt
{
public:
    // Without reportsSteps it is JUCE's integer parameter unchanged, as the LV2 build makes it: JUCE 7.0.5's
    // LV2 description would list a discrete parameter's scale points at normalised values on a range in
    // plain units, sending a host's choices to the wrong numbers. The LV2 build tells hosts the steps in
    // its description instead, corrected after JUCE writes it (cmake/CorrectLv2Description.cmake).
    SteppedParameter(const juce::ParameterID& id, const juce::String& parameterName, int minimum, int maximum,
                     int defaultInteger, bool reportsSteps)
        : juce::AudioParameterInt(id, parameterName, minimum, maximum, defaultInteger),
          stepsReported(reportsSteps)
    {
    }

    bool isDiscrete() const override { return stepsReported; }
    bool isBoolean() const override { return stepsReported && getRange().getLength() == 1; }

private:
    const bool stepsReported;
};
