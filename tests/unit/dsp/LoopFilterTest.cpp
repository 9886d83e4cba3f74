#include "dsp/LoopFilter.h"

#include <gtest/gtest.h>

#include "dsp/VectorArch.h"

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// With lfo 0 and frequency 0 the centre rests in the middle of the sweep: 200 + 1100 x 0.5 Hz.
constexpr float restingCentre = 750.0f;

LoopFilter preparedFilter(double sampleRate, float lfo = 0.0f, float rate = 0.0f)
{
    LoopFilter filter;
    filter.prepare({sampleRate, 512, 2});
    filter.setLfo(lfo);
    filter.setFrequency(rate);
    return filter;
}

struct Filtered
{
    std::vector<float> left, right;
};

Filtered filterBoth(LoopFilter& filter, const std::vector<float>& left, const std::vector<float>& right)
{
    Filtered out{std::vector<float>(left.size()), std::vector<float>(right.size())};
    filter.process(left.data(), right.data(), out.left.data(), out.right.data(), (int)left.size());
    return out;
}

std::vector<float> sine(double frequency, double sampleRate, int length, float amplitude = 0.1f)
{
    std::vector<float> samples((size_t)length);
    for (int i = 0; i < length; ++i)
        samples[(size_t)i] = amplitude * (float)std::sin(twoPi * frequency * i / sampleRate);
    return samples;
}

// Steady-state gain in dB of the left filter for a sine, measured over the last half of four seconds.
double gainDb(LoopFilter& filter, double sampleRate, double frequency)
{
    const auto input = sine(frequency, sampleRate, (int)(4.0 * sampleRate));
    const auto output = filterBoth(filter, input, input).left;
    double inputPower = 0.0, outputPower = 0.0;
    for (size_t i = input.size() / 2; i < input.size(); ++i)
    {
        inputPower += (double)input[i] * input[i];
        outputPower += (double)output[i] * output[i];
    }
    return 10.0 * std::log10(outputPower / inputPower);
}

// Runs a test body once with each instruction set the processor has.
template <typename Body> void onEachInstructionSet(Body&& body)
{
    for (const auto arch : {VectorArch::sse2, VectorArch::avx2})
    {
        overrideVectorArch(arch);
        if (chosenVectorArch() == arch)
            body(arch);
    }
    overrideVectorArch(std::nullopt);
}

TEST(LoopFilter, CoefficientsAt48kHz)
{
    // Independently computed: b0 = t / (1 + t), a1 = -2 cos(w0) / (1 + t), a2 = (1 - t) / (1 + t) with
    // w0 = 2 pi fc / fs and t = tan(w0 / 20).
    const struct
    {
        float centre;
        double b0, a1, a2;
    } cases[] = {
        {200.0f, 0.001307286, -1.996701, 0.9973854},
        {750.0f, 0.0048848, -1.980647, 0.9902304},
        {1300.0f, 0.008436899, -1.954482, 0.9831262},
        {5000.0f, 0.0316989, -1.53641, 0.9366022},
    };
    for (const auto& c : cases)
    {
        const auto filter = preparedFilter(48000.0);
        const auto design = filter.designFor(c.centre);
        const auto* coefficients = design.coefficients;
        EXPECT_NEAR(coefficients[0], c.b0, 1.0e-6 * c.b0) << c.centre;
        EXPECT_EQ(coefficients[1], 0.0f);
        EXPECT_EQ(coefficients[2], -coefficients[0]);
        EXPECT_NEAR(coefficients[3], c.a1, 2.0e-6) << c.centre;
        EXPECT_NEAR(coefficients[4], c.a2, 2.0e-6) << c.centre;
    }
}

TEST(LoopFilter, PassesTheCentreAndCutsADecadeAwayBy40dB)
{
    // A bandwidth of a tenth of the centre: a Q of 10, so a decade away the filter is down about 40 dB.
    for (const double sampleRate : {44100.0, 48000.0, 96000.0})
    {
        const struct
        {
            double frequency;
            double gain, tolerance;
        } cases[] = {{restingCentre, 0.0, 0.05},
                     {restingCentre / 10.0, -39.9, 0.5},
                     {restingCentre * 10.0, -40.4, 0.5}};
        for (const auto& c : cases)
        {
            auto filter = preparedFilter(sampleRate);
            EXPECT_NEAR(gainDb(filter, sampleRate, c.frequency), c.gain, c.tolerance)
                << c.frequency << " Hz at " << sampleRate;
        }
    }
}

TEST(LoopFilter, ConstantInputDecays)
{
    // The zero at DC holds for a centre that stands still (a moving centre leaves a small residue): a
    // constant input fades to the rounding noise of the float state, and once it stops the output falls
    // to exactly 0.
    for (const double sampleRate : {22050.0, 48000.0, 192000.0})
    {
        auto filter = preparedFilter(sampleRate);
        const auto length = (size_t)sampleRate;
        const auto held =
            filterBoth(filter, std::vector<float>(length, 0.5f), std::vector<float>(length, -0.5f));
        EXPECT_GT(held.left[0], 1.0e-4f);
        float residue = 0.0f;
        for (size_t i = length / 2; i < length; ++i)
            residue = juce::jmax(residue, std::abs(held.left[i]), std::abs(held.right[i]));
        EXPECT_LT(residue, 1.0e-5f) << sampleRate; // below -90 dB

        const std::vector<float> silence(length, 0.0f);
        const auto after = filterBoth(filter, silence, silence);
        EXPECT_EQ(after.left.back(), 0.0f) << sampleRate;
        EXPECT_EQ(after.right.back(), 0.0f) << sampleRate;
    }
}

TEST(LoopFilter, TinyOutputsFlushToZero)
{
    for (const float tiny : {1.0e-9f, -1.0e-9f, 1.0e-7f, 1.0e-20f})
    {
        auto filter = preparedFilter(48000.0);
        std::vector<float> input(1000);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = i % 2 == 0 ? tiny : -tiny;
        const auto out = filterBoth(filter, input, input);
        for (size_t i = 0; i < input.size(); ++i)
        {
            ASSERT_EQ(out.left[i], 0.0f) << tiny << " at " << i;
            ASSERT_EQ(out.right[i], 0.0f) << tiny << " at " << i;
        }
    }
}

TEST(LoopFilter, LfoSweepsTheCentreAtItsFrequency)
{
    constexpr double sampleRate = 48000.0;
    constexpr float rate = 2.0f; // hertz: a sweep every 24000 samples
    auto filter = preparedFilter(sampleRate, 0.0f, rate);
    std::vector<float> centres;
    const float silence = 0.0f;
    float out = 0.0f;
    for (int i = 0; i < 24000; ++i)
    {
        filter.process(&silence, &silence, &out, &out, 1);
        centres.push_back(filter.getCentre());
    }
    EXPECT_NEAR(centres[0], 750.0f, 0.01f);
    EXPECT_NEAR(centres[6000], 1300.0f, 0.01f);
    EXPECT_NEAR(centres[12000], 750.0f, 0.5f);
    EXPECT_NEAR(centres[18000], 200.0f, 0.01f);

    // What that does to a tone at the top of the sweep: it passes while the centre is near it and is cut
    // by more than 30 dB while the centre is at the bottom.
    auto swept = preparedFilter(sampleRate, 0.0f, rate);
    const auto tone = sine(1300.0, sampleRate, 48000);
    const auto output = filterBoth(swept, tone, tone).left;
    float nearTop = 0.0f, nearBottom = 0.0f; // peak outputs within 1/16 of a cycle of each, second sweep
    for (int i = 0; i < 48000; ++i)
    {
        const auto y = std::abs(output[(size_t)i]);
        if (std::abs(i - 30000) < 750)
            nearTop = juce::jmax(nearTop, y);
        if (std::abs(i - 42000) < 750)
            nearBottom = juce::jmax(nearBottom, y);
    }
    EXPECT_GT(nearTop, 0.08f);
    EXPECT_LT(nearBottom, 0.1f * 0.0316f);
}

TEST(LoopFilter, FullLfoFollowsTheLeftEnvelope)
{
    constexpr double sampleRate = 48000.0;
    float previous = 0.0f;
    for (const float amplitude : {0.1f, 0.5f, 1.0f})
    {
        auto filter = preparedFilter(sampleRate, 1.0f, 5.0f);
        const auto tone = sine(440.0, sampleRate, 10 * 48000, amplitude);
        filterBoth(filter, tone, std::vector<float>(tone.size(), 0.0f));
        // The LFO runs at 5 Hz but does not move the centre: it sits near 200 Hz + 1100 Hz x the envelope,
        // which after ten seconds has nearly caught up with the sine's peak.
        const auto centre = filter.getCentre();
        EXPECT_LE(centre, 200.0f + 1100.0f * amplitude) << amplitude;
        EXPECT_GE(centre, 200.0f + 1100.0f * amplitude * 0.8f) << amplitude;
        EXPECT_GT(centre, previous);
        previous = centre;
    }
}
// A block is taken stage by stage (all envelopes, then all designs, then the filters) in vectors of either
// instruction set; the samples, the centre and the design must come out the same to the bit as one sample at
// a time. Bursts at twice full scale drive the centre far up at the lower rates.
TEST(LoopFilter, BlocksOfAnyLengthAndEitherInstructionSetGiveTheSameSamples)
{
    const struct
    {
        float lfo, rate;
    } sweeps[] = {{0.8f, 2.0f}, {0.0f, 5.0f}, {1.0f, 0.5f}, {0.3f, 0.0f}};
    const int lengths[] = {1, 3, 8, 13, 64, 100, 256, 700};
    for (const double sampleRate : {22050.0, 48000.0, 192000.0})
        for (const auto& sweep : sweeps)
        {
            overrideVectorArch(VectorArch::sse2);
            auto bySample = preparedFilter(sampleRate, sweep.lfo, sweep.rate);
            overrideVectorArch(std::nullopt);
            auto byBlock = preparedFilter(sampleRate, sweep.lfo, sweep.rate);
            std::mt19937 random(7);
            std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
            for (int block = 0; block < 300; ++block)
            {
                const int length = lengths[(size_t)block % std::size(lengths)];
                const float scale = (block / 50) % 2 == 0 ? 0.5f : 2.0f;
                std::vector<float> left((size_t)length), right((size_t)length);
                for (int i = 0; i < length; ++i)
                {
                    left[(size_t)i] = scale * noise(random);
                    right[(size_t)i] = 0.3f * noise(random);
                }
                const auto blockOut = filterBoth(byBlock, left, right);
                for (int i = 0; i < length; ++i)
                {
                    float expectedLeft = 0.0f, expectedRight = 0.0f;
                    bySample.process(&left[(size_t)i], &right[(size_t)i], &expectedLeft, &expectedRight, 1);
                    ASSERT_EQ(blockOut.left[(size_t)i], expectedLeft) << sampleRate << " Hz, block " << block;
                    ASSERT_EQ(blockOut.right[(size_t)i], expectedRight)
                        << sampleRate << " Hz, block " << block;
                }
                ASSERT_EQ(byBlock.getCentre(), bySample.getCentre());
                for (int k = 0; k < 5; ++k)
                    ASSERT_EQ(byBlock.getCoefficients().coefficients[k],
                              bySample.getCoefficients().coefficients[k]);
            }
        }
}

// Against the design taken with the library's tangent and cosine in double: each coefficient is that value
// rounded to float, give or take the last place, on either instruction set and for centres far above the
// sweep (a level far above full scale) as well as within it.
TEST(LoopFilter, DesignsAreTheDoublePrecisionDesignInFloat)
{
    onEachInstructionSet(
        [](VectorArch arch)
        {
            for (const double sampleRate : {22050.0, 44100.0, 96000.0, 192000.0})
                for (const float level : {0.25f, 30.0f})
                {
                    auto filter = preparedFilter(sampleRate, 0.5f, 5.0f);
                    const std::vector<float> input(256, level);
                    std::vector<float> out(input.size());
                    for (int block = 0; block < 400; ++block)
                    {
                        const int length = 1 + block % 256;
                        filter.process(input.data(), input.data(), out.data(), out.data(), length);
                        const double w0 = twoPi * (double)filter.getCentre() / sampleRate;
                        const double t =
                            std::tan(std::min(w0 / 10.0, 0.99 * juce::MathConstants<double>::pi) / 2.0);
                        const double expected[] = {t / (1.0 + t), -2.0 * std::cos(w0) / (1.0 + t),
                                                   (1.0 - t) / (1.0 + t)};
                        const auto design = filter.getCoefficients();
                        const auto* c = design.coefficients;
                        const float actual[] = {c[0], c[3], c[4]};
                        for (int k = 0; k < 3; ++k)
                            ASSERT_NEAR(actual[k], expected[k], std::abs(expected[k]) * 0x1p-23 + 0x1p-40)
                                << (int)arch << ", " << sampleRate << ", level " << level << ", " << k;
                        ASSERT_EQ(c[1], 0.0f);
                        ASSERT_EQ(c[2], -c[0]);
                    }
                }
        });
}
} // namespace
