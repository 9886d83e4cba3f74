#include "dsp/FrameTransform.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
constexpr int size = FrameTransform::size;
constexpr int bins = FrameTransform::bins;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

std::vector<float> randomFrame(juce::Random& random, float amplitude)
{
    std::vector<float> frame((size_t)size);
    for (auto& x : frame)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return frame;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The shifter's reference renders were analysed with the framework's own transform: ours must give the very
// same floats for real frames, silence included, whose zeros' signs reach the phases.
TEST(FrameTransform, ForwardGivesTheFrameworksTransformBitForBit)
{
    juce::dsp::FFT reference(FrameTransform::order);
    // The first stages eight groups at a time (where the processor can) and in the portable loops.
    FrameTransform widest, baseline(false);
    juce::Random random(7);
    for (const float amplitude : {1.0f, 0.0f, 300.0f, 1.0e-3f})
        for (auto* transform : {&widest, &baseline})
        {
            for (int trial = 0; trial < 10; ++trial)
            {
                const auto frame = randomFrame(random, amplitude);
                std::vector<std::complex<float>> input((size_t)size), expected((size_t)size);
                for (size_t n = 0; n < (size_t)size; ++n)
                    input[n] = {frame[n], 0.0f};
                reference.perform(input.data(), expected.data(), false);

                std::vector<float> re((size_t)bins), im((size_t)bins);
                transform->forward(frame.data(), re.data(), im.data());
                for (size_t k = 0; k < (size_t)bins; ++k)
                    ASSERT_TRUE(sameBits(re[k], expected[k].real()) && sameBits(im[k], expected[k].imag()))
                        << (transform == &baseline ? "baseline, " : "") << "amplitude " << amplitude
                        << ", bin " << k << ": " << re[k] << " " << im[k] << " vs " << expected[k].real()
                        << " " << expected[k].imag();
            }
        }
}

// The inverse of a half spectrum is the real part of the full inverse with the upper bins mirrored: checked
// against that sum in double for a spectrum that is not the transform of anything (bins 0 and 256 carry
// imaginary parts, which the real part does not see), and as the forward transform's inverse.
TEST(FrameTransform, InverseIsTheRealPartOfTheMirroredFullInverse)
{
    FrameTransform transform;
    juce::Random random(11);
    std::vector<float> re((size_t)bins), im((size_t)bins), output((size_t)size);
    for (size_t k = 0; k < (size_t)bins; ++k)
    {
        re[k] = 2.0f * random.nextFloat() - 1.0f;
        im[k] = 2.0f * random.nextFloat() - 1.0f;
    }
    transform.inverse(re.data(), im.data(), output.data());
    for (int n = 0; n < size; ++n)
    {
        double sum = 0.0;
        for (int k = 0; k < size; ++k)
        {
            const bool mirrored = k >= bins;
            const auto bin = (size_t)(mirrored ? size - k : k);
            const std::complex<double> value(re[bin], mirrored ? -im[bin] : im[bin]);
            sum += (value * std::polar(1.0, twoPi * k * n / size)).real();
        }
        ASSERT_NEAR(output[(size_t)n], sum / size, 1.0e-6) << "sample " << n;
    }

    const auto frame = randomFrame(random, 1.0f);
    transform.forward(frame.data(), re.data(), im.data());
    transform.inverse(re.data(), im.data(), output.data());
    for (size_t n = 0; n < (size_t)size; ++n)
        ASSERT_NEAR(output[n], frame[n], 1.0e-6f) << "sample " << n;
}

TEST(FrameTransform, SilenceStaysExactlySilent)
{
    FrameTransform transform;
    const std::vector<float> silence((size_t)size, 0.0f);
    std::vector<float> re((size_t)bins, 1.0f), im((size_t)bins, 1.0f), output((size_t)size, 1.0f);
    transform.forward(silence.data(), re.data(), im.data());
    for (size_t k = 0; k < (size_t)bins; ++k)
        ASSERT_TRUE(re[k] == 0.0f && im[k] == 0.0f) << "bin " << k;
    transform.inverse(re.data(), im.data(), output.data());
    for (size_t n = 0; n < (size_t)size; ++n)
        ASSERT_EQ(output[n], 0.0f) << "sample " << n;
}
} // namespace
