#include "LoopFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Attack and release of the envelopes, in seconds: the centre rises with the level over a couple of seconds
// and then stays up for minutes.
constexpr float risingTime = 2.0f;
constexpr float fallingTime = 300.0f;

constexpr float lowestCentre = 200.0f; // hertz
constexpr float centreRange = 1100.0f; // hertz, from the lowest centre to the top of the LFO sweep

// The one-pole smoothing factor for a time constant in seconds.
float envelopeCoefficient(float timeConstant, float inverseSampleRate)
{
    if (timeConstant == 0.0f)
        return 0.0f;
    constexpr float inverseE = 0.36787945f;
    return std::pow(inverseE, inverseSampleRate / timeConstant);
}
} // namespace

void LoopFilter::prepareLoopFilters(double newSampleRate)
{
    jassert(newSampleRate > 0.0);
    sampleRate = newSampleRate;
    inverseSampleRate = 1.0f / (float)sampleRate;
    risingCoefficient = envelopeCoefficient(risingTime, inverseSampleRate);
    fallingCoefficient = envelopeCoefficient(fallingTime, inverseSampleRate);

    for (auto& filter : loopFilters)
    {
        filter.setCoefficients(juce::IIRCoefficients());
        filter.makeInactive();
        filter.reset();
    }
    envelopes.fill(0.0f);
    lfoPhase = 0.0f;
    centre = 0.0f;
}

void LoopFilter::designLoopFilter(float centreHz)
{
    centre = centreHz;
    const double w0 = juce::MathConstants<double>::twoPi * (double)centreHz / sampleRate;
    const double bandwidth = std::min(w0 / 10.0, 0.99 * juce::MathConstants<double>::pi);
    const double t = std::tan(bandwidth / 2.0);
    const double n = 1.0 / (1.0 + t);

    juce::IIRCoefficients design;
    design.coefficients[0] = (float)(t * n);
    design.coefficients[1] = 0.0f;
    design.coefficients[2] = (float)(-t * n);
    design.coefficients[3] = (float)(-2.0 * std::cos(w0) * n);
    design.coefficients[4] = (float)((1.0 - t) * n);

    for (auto& filter : loopFilters)
        filter.setCoefficients(design);
}

LoopFilter::Output LoopFilter::processLoopFilters(float left, float right, float lfo, float frequency)
{
    followEnvelope(envelopes[0], left);
    followEnvelope(envelopes[1], right);

    const float oscillator = 0.5f + 0.5f * std::sin(6.2831855f * lfoPhase);
    const float cutoff = lowestCentre + centreRange * (oscillator + (envelopes[0] - oscillator) * lfo);

    lfoPhase += frequency * inverseSampleRate;
    if (lfoPhase >= 1.0f)
        lfoPhase -= 1.0f;

    designLoopFilter(cutoff);
    return {loopFilters[0].processSingleSampleRaw(left), loopFilters[1].processSingleSampleRaw(right)};
}

void LoopFilter::followEnvelope(float& envelope, float sample) const noexcept
{
    const float level = std::abs(sample);
    const float coefficient = level > envelope ? risingCoefficient : fallingCoefficient;
    envelope = coefficient * envelope + (1.0f - coefficient) * level;
}
