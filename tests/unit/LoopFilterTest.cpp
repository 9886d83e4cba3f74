#include "dsp/LoopFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// With lfo 0 and frequency 0 the centre rests in the middle of the sweep: 200 + 1100 x 0.5 Hz.
constexpr float restingCentre = 750.0f;

LoopFilter preparedFilter(double sampleRate)
{
    LoopFilter filter;
    filter.prepareLoopFilters(sampleRate);
    return filter;
}

// Steady-state gain in dB of the left filter for a sine, measured over the last half of four seconds.
double gainDb(LoopFilter& filter, double sampleRate, double frequency, float lfo, float rate)
{
    const int length = (int)(4.0 * sampleRate);
    double inputPower = 0.0, outputPower = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto x = 0.1f * (float)std::sin(twoPi * frequency * i / sampleRate);
        const auto y = filter.processLoopFilters(x, x, lfo, rate).left;
        if (i >= length / 2)
        {
            inputPower += (double)x * x;
            outputPower += (double)y * y;
        }
    }
    return 10.0 * std::log10(outputPower / inputPower);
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
        auto filter = preparedFilter(48000.0);
        filter.designLoopFilter(c.centre);
        const auto design = filter.getCoefficients();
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
            EXPECT_NEAR(gainDb(filter, sampleRate, c.frequency, 0.0f, 0.0f), c.gain, c.tolerance)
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
        const auto first = filter.processLoopFilters(0.5f, -0.5f, 0.0f, 0.0f);
        EXPECT_GT(first.left, 1.0e-4f);
        float residue = 0.0f;
        for (int i = 0; i < (int)sampleRate; ++i)
        {
            const auto out = filter.processLoopFilters(0.5f, -0.5f, 0.0f, 0.0f);
            if (i >= (int)sampleRate / 2)
                residue = juce::jmax(residue, std::abs(out.left), std::abs(out.right));
        }
        EXPECT_LT(residue, 1.0e-5f) << sampleRate; // below -90 dB

        LoopFilter::Output out{};
        for (int i = 0; i < (int)sampleRate; ++i)
            out = filter.processLoopFilters(0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(out.left, 0.0f) << sampleRate;
        EXPECT_EQ(out.right, 0.0f) << sampleRate;
    }
}

TEST(LoopFilter, TinyOutputsFlushToZero)
{
    for (const float tiny : {1.0e-9f, -1.0e-9f, 1.0e-7f, 1.0e-20f})
    {
        auto filter = preparedFilter(48000.0);
        for (int i = 0; i < 1000; ++i)
        {
            const auto x = i % 2 == 0 ? tiny : -tiny;
            const auto out = filter.processLoopFilters(x, x, 0.0f, 0.0f);
            ASSERT_EQ(out.left, 0.0f) << tiny << " at " << i;
            ASSERT_EQ(out.right, 0.0f) << tiny << " at " << i;
        }
    }
}

TEST(LoopFilter, LfoSweepsTheCentreAtItsFrequency)
{
    constexpr double sampleRate = 48000.0;
    constexpr float rate = 2.0f; // hertz: a sweep every 24000 samples
    auto filter = preparedFilter(sampleRate);
    std::vector<float> centres;
    for (int i = 0; i < 24000; ++i)
    {
        filter.processLoopFilters(0.0f, 0.0f, 0.0f, rate);
        centres.push_back(filter.getCentre());
    }
    EXPECT_NEAR(centres[0], 750.0f, 0.01f);
    EXPECT_NEAR(centres[6000], 1300.0f, 0.01f);
    EXPECT_NEAR(centres[12000], 750.0f, 0.5f);
    EXPECT_NEAR(centres[18000], 200.0f, 0.01f);

    // What that does to a tone at the top of the sweep: it passes while the centre is near it and is cut
    // by more than 30 dB while the centre is at the bottom.
    auto swept = preparedFilter(sampleRate);
    float nearTop = 0.0f, nearBottom = 0.0f; // peak outputs within 1/16 of a cycle of each, second sweep
    for (int i = 0; i < 48000; ++i)
    {
        const auto x = 0.1f * (float)std::sin(twoPi * 1300.0 * i / sampleRate);
        const auto y = std::abs(swept.processLoopFilters(x, x, 0.0f, rate).left);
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
        auto filter = preparedFilter(sampleRate);
        for (int i = 0; i < 10 * 48000; ++i)
        {
            const auto x = amplitude * (float)std::sin(twoPi * 440.0 * i / sampleRate);
            filter.processLoopFilters(x, 0.0f, 1.0f, 5.0f);
        }
        // The LFO runs at 5 Hz but does not move the centre: it sits near 200 Hz + 1100 Hz x the envelope,
        // which after ten seconds has nearly caught up with the sine's peak.
        const auto centre = filter.getCentre();
        EXPECT_LE(centre, 200.0f + 1100.0f * amplitude) << amplitude;
        EXPECT_GE(centre, 200.0f + 1100.0f * amplitude * 0.8f) << amplitude;
        EXPECT_GT(centre, previous);
        previous = centre;
    }
}
// The block path takes the per-sample steps in another order (all envelopes, then all designs, then the
// filters), in vectors and with its own sine; the samples, the centre and the design must come out the
// same to the bit. Bursts at twice full scale drive the centre past the design's series at the lower rates.
TEST(LoopFilter, BlocksGiveTheSameSamplesAsSampleBySample)
{
    const struct
    {
        float lfo, rate;
    } sweeps[] = {{0.8f, 2.0f}, {0.0f, 5.0f}, {1.0f, 0.5f}, {0.3f, 0.0f}};
    const int lengths[] = {1, 3, 8, 13, 64, 100, LoopFilter::maxBlockLength};
    for (const double sampleRate : {22050.0, 48000.0, 192000.0})
        for (const auto& sweep : sweeps)
        {
            auto bySample = preparedFilter(sampleRate);
            auto byBlock = preparedFilter(sampleRate);
            std::mt19937 random(7);
            std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
            std::vector<float> left(LoopFilter::maxBlockLength), right(left.size());
            std::vector<float> outLeft(left.size()), outRight(left.size());
            for (int block = 0; block < 600; ++block)
            {
                const int length = lengths[(size_t)block % std::size(lengths)];
                const float scale = (block / 100) % 2 == 0 ? 0.5f : 2.0f;
                for (int i = 0; i < length; ++i)
                {
                    left[(size_t)i] = scale * noise(random);
                    right[(size_t)i] = 0.3f * noise(random);
                }
                byBlock.processLoopFilterBlock(left.data(), right.data(), outLeft.data(), outRight.data(),
                                               length, sweep.lfo, sweep.rate);
                for (int i = 0; i < length; ++i)
                {
                    const auto expected =
                        bySample.processLoopFilters(left[(size_t)i], right[(size_t)i], sweep.lfo, sweep.rate);
                    ASSERT_EQ(outLeft[(size_t)i], expected.left) << sampleRate << " Hz, block " << block;
                    ASSERT_EQ(outRight[(size_t)i], expected.right) << sampleRate << " Hz, block " << block;
                }
                ASSERT_EQ(byBlock.getCentre(), bySample.getCentre());
                for (int k = 0; k < 5; ++k)
                    ASSERT_EQ(byBlock.getCoefficients().coefficients[k],
                              bySample.getCoefficients().coefficients[k]);
            }
        }
}

// Against the design taken with the library's tangent and cosine in double: each coefficient is that value
// rounded to float, give or take the last place.
TEST(LoopFilter, BlockDesignsAreTheDoublePrecisionDesignInFloat)
{
    for (const double sampleRate : {22050.0, 44100.0, 96000.0, 192000.0})
    {
        auto filter = preparedFilter(sampleRate);
        std::vector<float> input(LoopFilter::maxBlockLength, 0.25f), out(input.size());
        for (int block = 0; block < 400; ++block)
        {
            const int length = 1 + block % LoopFilter::maxBlockLength;
            filter.processLoopFilterBlock(input.data(), input.data(), out.data(), out.data(), length, 0.5f,
                                          5.0f);
            const double w0 = twoPi * (double)filter.getCentre() / sampleRate;
            const double t = std::tan(w0 / 20.0);
            const double expected[] = {t / (1.0 + t), -2.0 * std::cos(w0) / (1.0 + t), (1.0 - t) / (1.0 + t)};
            const auto design = filter.getCoefficients();
            const auto* c = design.coefficients;
            const float actual[] = {c[0], c[3], c[4]};
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(actual[k], expected[k], std::abs(expected[k]) * 0x1p-23)
                    << sampleRate << ", " << k;
            ASSERT_EQ(c[2], -c[0]);
        }
    }
}
} // namespace
