#include "Parameters.h"

#include "SteppedParameter.h"

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout(bool reportSteps)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : parameterTable)
    {
        const juce::ParameterID id{spec.id, 0};
        if (spec.isInteger)
            layout.add(std::make_unique<SteppedParameter>(id, spec.name, (int)spec.minimum, (int)spec.maximum,
                                                          (int)spec.defaultValue, reportSteps));
        else
            layout.add(std::make_unique<juce::AudioParameterFloat>(id, spec.name, spec.minimum, spec.maximum,
                                                                   spec.defaultValue));
    }
    return layout;
}
