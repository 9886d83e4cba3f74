#include "dsp/SpectralMath.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Spectrum-like values over many magnitudes, the axes, both zeros and the exact values the angle's
// reduction switches at.
std::vector<float> testValues()
{
    std::vector<float> values{0.0f,    -0.0f,   1.0f,    -1.0f,    0.4375f,
                              0.6875f, 1.1875f, 2.4375f, 1.0e-30f, -3.0e20f};
    juce::Random random(11);
    for (int exponent = -30; exponent <= 30; exponent += 3)
        for (int i = 0; i < 300; ++i)
            values.push_back(std::ldexp(2.0f * random.nextFloat() - 1.0f, exponent));
    return values;
}

TEST(SpectralMath, MagnitudeAndPhaseAreTheLibrarysBitForBit)
{
    const auto values = testValues();
    std::vector<float> re, im;
    for (const auto x : values)
        for (size_t j = 0; j < values.size(); j += 37)
        {
            re.push_back(x);
            im.push_back(values[j]);
        }
    std::vector<float> magnitudes(re.size()), phases(re.size());
    SpectralMath::magnitudesAndPhases(re.data(), im.data(), magnitudes.data(), phases.data(), (int)re.size());

    for (size_t k = 0; k < re.size(); ++k)
    {
        ASSERT_TRUE(sameBits(phases[k], std::atan2(im[k], re[k])))
            << "atan2(" << im[k] << ", " << re[k] << ") = " << phases[k];
        ASSERT_TRUE(sameBits(phases[k], SpectralMath::phase(re[k], im[k]))) << im[k] << ", " << re[k];
        ASSERT_TRUE(sameBits(magnitudes[k], std::hypot(re[k], im[k])))
            << "hypot(" << re[k] << ", " << im[k] << ")";
    }
}

TEST(SpectralMath, WrapMatchesTheDoublePrecisionFormula)
{
    std::vector<float> phases;
    for (float p = -1000.0f; p < 1000.0f; p += 0.0137f)
        phases.push_back(p);
    for (const float edge : {3.1415927f, -3.1415927f, 3.1415925f, -3.1415925f, 0.0f, -0.0f})
        phases.push_back(edge);
    constexpr double pi = juce::MathConstants<double>::pi;
    // Every float within 4096 units in the last place of an odd multiple of pi up to 64: where the turn count
    // changes, and where a quotient's rounding could move it.
    for (int multiple = -21; multiple <= 21; multiple += 2)
    {
        float p = (float)(multiple * pi);
        for (int step = 0; step < 4096; ++step)
            p = std::nextafter(p, -1000.0f);
        for (int step = 0; step < 8192; ++step, p = std::nextafter(p, 1000.0f))
            phases.push_back(p);
    }
    for (size_t k = 0; k < phases.size(); ++k)
    {
        const double p = phases[k];
        const auto expected = (float)(p - 2.0 * pi * std::floor((p + pi) / (2.0 * pi)));
        ASSERT_TRUE(sameBits(SpectralMath::wrapPhase(phases[k]), expected)) << phases[k];
    }
}

// The spectrum is rebuilt from its polar form after the phases are accumulated: an error here is not kept,
// but it must stay at the level of float rounding (a few parts in 10^8 of the magnitude) over the whole
// range the wrapped phases take, and the array form must agree with the single values.
TEST(SpectralMath, PolarFormIsWithinFloatRounding)
{
    std::vector<float> phases, magnitudes;
    for (float p = -3.5f; p < 3.5f; p += 1.0e-4f)
    {
        phases.push_back(p);
        magnitudes.push_back(1.0f);
    }
    for (const float edge : {0.0f, -0.0f, 1.5707964f, -1.5707964f, 3.1415927f, -3.1415927f, 0.7853982f})
    {
        phases.push_back(edge);
        magnitudes.push_back(1.0f);
    }
    std::vector<float> re(phases.size()), im(phases.size());
    SpectralMath::polarToCartesian(magnitudes.data(), phases.data(), re.data(), im.data(),
                                   (int)phases.size());

    for (size_t k = 0; k < phases.size(); ++k)
    {
        ASSERT_NEAR(re[k], std::cos((double)phases[k]), 1.2e-7) << "cos " << phases[k];
        ASSERT_NEAR(im[k], std::sin((double)phases[k]), 1.2e-7) << "sin " << phases[k];
        ASSERT_TRUE(sameBits(re[k], SpectralMath::cosine(phases[k])) &&
                    sameBits(im[k], SpectralMath::sine(phases[k])))
            << phases[k];
    }
}
} // namespace
