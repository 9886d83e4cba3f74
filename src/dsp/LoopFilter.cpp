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

// The design's angles are small for every centre the sweep reaches (w0 below 0.2 up to 1.3 kHz at 44.1 kHz):
// there short Taylor series, summed pairwise so that the terms do not wait on each other, give the double-
// precision tangent and cosine to within a few units in the last place. The coefficients are stored as
// floats, so they come out the same. Larger angles (an envelope driven far above full scale) take the
// library's functions.
constexpr double seriesLimit = 0.5;

double cosine(double w)
{
    if (std::abs(w) > seriesLimit)
        return std::cos(w);
    // 1 - w^2/2! + ... + w^12/12!: the first term left out is below 1e-15 of the result.
    const double w2 = w * w;
    const double w4 = w2 * w2;
    const double w8 = w4 * w4;
    const double low = (1.0 - 0.5 * w2) + w4 * (1.0 / 24.0 - (1.0 / 720.0) * w2);
    const double high = (1.0 / 40320.0 - (1.0 / 3628800.0) * w2) + (1.0 / 479001600.0) * w4;
    return low + w8 * high;
}

double tangent(double x)
{
    if (std::abs(x) > seriesLimit / 10.0)
        return std::tan(x);
    // x + x^3/3 + ... + 1382 x^11/155925: the first term left out is below 1e-20 of the result.
    const double x2 = x * x;
    const double x4 = x2 * x2;
    const double x8 = x4 * x4;
    const double low = (1.0 + (1.0 / 3.0) * x2) + x4 * (2.0 / 15.0 + x2 * (17.0 / 315.0));
    const double high = 62.0 / 2835.0 + x2 * (1382.0 / 155925.0);
    return x * (low + x8 * high);
}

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
    radiansPerHertz = juce::MathConstants<double>::twoPi / sampleRate;
    risingCoefficient = envelopeCoefficient(risingTime, inverseSampleRate);
    fallingCoefficient = envelopeCoefficient(fallingTime, inverseSampleRate);

    design = juce::IIRCoefficients();
    loopFilters.fill({});
    envelopes.fill(0.0f);
    lfoPhase = 0.0f;
    centre = 0.0f;
}

void LoopFilter::designLoopFilter(float centreHz)
{
    centre = centreHz;
    const double w0 = (double)centreHz * radiansPerHertz;
    const double bandwidth = std::min(w0 * 0.1, 0.99 * juce::MathConstants<double>::pi);
    const double t = tangent(bandwidth / 2.0);
    const double n = 1.0 / (1.0 + t);

    design.coefficients[0] = (float)(t * n);
    design.coefficients[1] = 0.0f;
    design.coefficients[2] = (float)(-t * n);
    design.coefficients[3] = (float)(-2.0 * cosine(w0) * n);
    design.coefficients[4] = (float)((1.0 - t) * n);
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
    return {filterSample(loopFilters[0], left), filterSample(loopFilters[1], right)};
}

float LoopFilter::filterSample(FilterState& filter, float sample) const noexcept
{
    const auto* c = design.coefficients;
    auto out = c[0] * sample + filter.state1;
    if (!(out < -1.0e-8f || out > 1.0e-8f))
        out = 0.0f;
    filter.state1 = c[1] * sample - c[3] * out + filter.state2;
    filter.state2 = c[2] * sample - c[4] * out;
    return out;
}

void LoopFilter::followEnvelope(float& envelope, float sample) const noexcept
{
    const float level = std::abs(sample);
    const float coefficient = level > envelope ? risingCoefficient : fallingCoefficient;
    envelope = coefficient * envelope + (1.0f - coefficient) * level;
}
