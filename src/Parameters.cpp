/*
 * Builds one JUCE parameter for each row of parameterTable, in table order, as an integer or a
 * float by the row's flag.
 */
#include "Parameters.h"

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : parameterTable)
    {
        // The state tree stores values under this id, so renaming one loses its saved value; 0 is
        // JUCE's version hint.
        const juce::ParameterID id{spec.id, 0};
        if (spec.isInteger)
            layout.add(std::make_unique<juce::AudioParameterInt>(id, spec.name, (int)spec.minimum,
                                                                 (int)spec.maximum, (int)spec.defaultValue));
        else
            layout.add(std::make_unique<juce::AudioParameterFloat>(id, spec.name, spec.minimum, spec.maximum,
                                                                   spec.defaultValue));
    }
    return layout;
}
