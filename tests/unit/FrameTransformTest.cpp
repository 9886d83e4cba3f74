#include "dsp/FrameTransform.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <vector>

namespace
{
constexpr int size = FrameTransform::size;

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The shifter's reference renders were made with the framework's own transform: ours must give the very same
// floats, forward and inverse, for real frames (as the analysis sees them) and complex spectra (as the
// synthesis does), silence included, whose zeros' signs reach the phases.
TEST(FrameTransform, GivesTheFrameworksTransformBitForBit)
{
    juce::dsp::FFT reference(FrameTransform::order);
    FrameTransform transform;
    juce::Random random(7);

    const struct
    {
        bool inverse;
        bool realInput;
        float amplitude;
    } cases[] = {{false, true, 1.0f},  {false, true, 0.0f}, {false, false, 100.0f},
                 {true, false, 30.0f}, {true, false, 0.0f}, {true, true, 1.0e-3f}};
    for (const auto& c : cases)
    {
        for (int trial = 0; trial < 20; ++trial)
        {
            std::vector<std::complex<float>> input((size_t)size), expected((size_t)size);
            std::vector<float> re((size_t)size), im((size_t)size);
            for (size_t i = 0; i < (size_t)size; ++i)
            {
                const float a = c.amplitude * (2.0f * random.nextFloat() - 1.0f);
                const float b = c.realInput ? 0.0f : c.amplitude * (2.0f * random.nextFloat() - 1.0f);
                input[i] = {a, b};
                re[i] = a;
                im[i] = b;
            }
            reference.perform(input.data(), expected.data(), c.inverse);
            if (c.inverse)
                transform.inverse(re.data(), im.data());
            else
                transform.forward(re.data(), im.data());

            for (size_t k = 0; k < (size_t)size; ++k)
            {
                ASSERT_TRUE(sameBits(re[k], expected[k].real()) && sameBits(im[k], expected[k].imag()))
                    << (c.inverse ? "inverse" : "forward") << ", amplitude " << c.amplitude << ", bin " << k
                    << ": " << re[k] << " " << im[k] << " vs " << expected[k].real() << " "
                    << expected[k].imag();
            }
        }
    }
}
} // namespace
