#include "dsp/FrameTransform.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr int size = FrameTransform::size;
constexpr int half = FrameTransform::half;
constexpr int bins = FrameTransform::bins;
constexpr int paddedBins = FrameTransform::paddedBins;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

std::vector<float> randomFrame(juce::Random& random, float amplitude)
{
    std::vector<float> frame((size_t)size);
    for (auto& x : frame)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return frame;
}

// The transform as the shifter calls it, a real frame in and out, on either instruction set.
struct Transform
{
    VectorArch arch;
    FrameTransform transform;

    void forward(const std::vector<float>& frame, std::vector<float>& re, std::vector<float>& im)
    {
        std::vector<float> even((size_t)half), odd((size_t)half);
        for (size_t n = 0; n < (size_t)half; ++n)
        {
            even[n] = frame[2 * n];
            odd[n] = frame[2 * n + 1];
        }
        re.assign((size_t)paddedBins, 0.0f);
        im.assign((size_t)paddedBins, 0.0f);
        if (arch == VectorArch::avx2)
            transform.forward<Avx2>(even.data(), odd.data(), re.data(), im.data());
        else
            transform.forward<Sse2>(even.data(), odd.data(), re.data(), im.data());
    }

    std::vector<float> inverse(std::vector<float> re, std::vector<float> im)
    {
        std::vector<float> even((size_t)half), odd((size_t)half), frame((size_t)size);
        if (arch == VectorArch::avx2)
            transform.inverse<Avx2>(re.data(), im.data(), even.data(), odd.data());
        else
            transform.inverse<Sse2>(re.data(), im.data(), even.data(), odd.data());
        for (size_t n = 0; n < (size_t)half; ++n)
        {
            frame[2 * n] = even[n];
            frame[2 * n + 1] = odd[n];
        }
        return frame;
    }
};

std::vector<VectorArch> runnableArches()
{
    std::vector<VectorArch> arches{VectorArch::sse2};
    if (chosenVectorArch() == VectorArch::avx2)
        arches.push_back(VectorArch::avx2);
    return arches;
}

const char* nameOf(VectorArch arch)
{
    return arch == VectorArch::avx2 ? "AVX2" : "SSE2";
}

// Every bin against the sum that defines it, in double, for frames over several magnitudes.
TEST(FrameTransform, ForwardIsTheDiscreteTransformToFloatAccuracy)
{
    juce::Random random(7);
    for (const auto arch : runnableArches())
        for (const float amplitude : {1.0f, 300.0f, 1.0e-3f})
        {
            Transform transform{arch, {}};
            const auto frame = randomFrame(random, amplitude);
            std::vector<float> re, im;
            transform.forward(frame, re, im);
            for (int k = 0; k < bins; ++k)
            {
                std::complex<double> expected;
                for (int n = 0; n < size; ++n)
                    expected += (double)frame[(size_t)n] * std::polar(1.0, -twoPi * k * n / size);
                // A few parts in 10^7 of the frame's whole size, which is what float sums of 512 terms keep.
                const double tolerance = 2.0e-6 * amplitude * std::sqrt((double)size);
                ASSERT_NEAR(re[(size_t)k], expected.real(), tolerance)
                    << nameOf(arch) << ", amplitude " << amplitude << ", bin " << k;
                ASSERT_NEAR(im[(size_t)k], expected.imag(), tolerance)
                    << nameOf(arch) << ", amplitude " << amplitude << ", bin " << k;
            }
        }
}

// The inverse of a half spectrum is the real part of the full inverse with the upper bins mirrored, unscaled:
// checked against that sum in double for a spectrum that is not the transform of anything (bins 0 and 256
// carry imaginary parts, which the real part does not see), and as the forward transform's inverse.
TEST(FrameTransform, InverseIsTheRealPartOfTheMirroredFullInverse)
{
    for (const auto arch : runnableArches())
    {
        Transform transform{arch, {}};
        juce::Random random(11);
        std::vector<float> re((size_t)paddedBins, 0.0f), im((size_t)paddedBins, 0.0f);
        for (size_t k = 0; k < (size_t)bins; ++k)
        {
            re[k] = 2.0f * random.nextFloat() - 1.0f;
            im[k] = 2.0f * random.nextFloat() - 1.0f;
        }
        const auto output = transform.inverse(re, im);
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
            ASSERT_NEAR(output[(size_t)n], sum, 2.0e-5) << nameOf(arch) << ", sample " << n;
        }

        const auto frame = randomFrame(random, 1.0f);
        transform.forward(frame, re, im);
        const auto roundTrip = transform.inverse(re, im);
        for (size_t n = 0; n < (size_t)size; ++n)
            ASSERT_NEAR(roundTrip[n] / size, frame[n], 1.0e-6f) << nameOf(arch) << ", sample " << n;
    }
}

// Loops over the bins run whole vectors past bin 256; whatever the arrays held there before, forward leaves
// zeros, which the phase stage then turns into zeros.
TEST(FrameTransform, ForwardClearsTheBinsPastTheLast)
{
    juce::Random random(5);
    for (const auto arch : runnableArches())
    {
        FrameTransform transform;
        const auto frame = randomFrame(random, 1.0f);
        std::vector<float> even((size_t)half), odd((size_t)half);
        for (size_t n = 0; n < (size_t)half; ++n)
        {
            even[n] = frame[2 * n];
            odd[n] = frame[2 * n + 1];
        }
        std::vector<float> re((size_t)paddedBins, 7.0f), im((size_t)paddedBins, -7.0f);
        if (arch == VectorArch::avx2)
            transform.forward<Avx2>(even.data(), odd.data(), re.data(), im.data());
        else
            transform.forward<Sse2>(even.data(), odd.data(), re.data(), im.data());
        for (size_t k = (size_t)bins; k < (size_t)paddedBins; ++k)
            ASSERT_TRUE(re[k] == 0.0f && im[k] == 0.0f) << nameOf(arch) << ", bin " << k;
    }
}

TEST(FrameTransform, SilenceStaysExactlySilent)
{
    for (const auto arch : runnableArches())
    {
        Transform transform{arch, {}};
        const std::vector<float> silence((size_t)size, 0.0f);
        std::vector<float> re, im;
        transform.forward(silence, re, im);
        for (size_t k = 0; k < (size_t)bins; ++k)
            ASSERT_TRUE(re[k] == 0.0f && im[k] == 0.0f) << nameOf(arch) << ", bin " << k;
        const auto output = transform.inverse(re, im);
        for (size_t n = 0; n < (size_t)size; ++n)
            ASSERT_EQ(output[n], 0.0f) << nameOf(arch) << ", sample " << n;
    }
}
} // namespace
