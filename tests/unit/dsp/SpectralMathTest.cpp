#include "dsp/SpectralMath.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using Lanes = xsimd::batch<float, xsimd::sse2>;
constexpr int width = (int)Lanes::size;
constexpr double pi = juce::MathConstants<double>::pi;

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A unit in the last place of a float of x's size.
double ulpOf(double x)
{
    const auto f = (float)std::abs(x);
    return (double)std::nextafter(f, INFINITY) - (double)f;
}

// Spectrum-like values over many magnitudes, the axes, both zeros and the edges of the angle's octants.
std::vector<float> testValues()
{
    std::vector<float> values{0.0f,        -0.0f,      1.0f,     -1.0f,   0.41421356f,
                              0.41421357f, 2.4142136f, 1.0e-15f, -3.0e15f};
    juce::Random random(11);
    for (int exponent = -30; exponent <= 30; exponent += 3)
        for (int i = 0; i < 200; ++i)
            values.push_back(std::ldexp(2.0f * random.nextFloat() - 1.0f, exponent));
    return values;
}

// Every pair of values as (re, im), padded to whole vectors.
void pairsOf(const std::vector<float>& values, std::vector<float>& re, std::vector<float>& im)
{
    for (const auto x : values)
        for (size_t j = 0; j < values.size(); j += 7)
        {
            re.push_back(x);
            im.push_back(values[j]);
        }
    while (re.size() % width != 0)
    {
        re.push_back(1.0f);
        im.push_back(1.0f);
    }
}

// Runs a formula over the arrays a vector at a time and checks each lane against the same formula on that
// lane's floats.
template <typename Formula>
void expectLanesMatchSingleValues(const std::vector<float>& a, const std::vector<float>& b, Formula formula)
{
    for (size_t k = 0; k < a.size(); k += width)
    {
        alignas(16) float vectorResult[width];
        formula(Lanes::load_unaligned(a.data() + k), Lanes::load_unaligned(b.data() + k))
            .store_aligned(vectorResult);
        for (size_t lane = 0; lane < (size_t)width; ++lane)
            ASSERT_TRUE(sameBits(vectorResult[lane], formula(a[k + lane], b[k + lane])))
                << a[k + lane] << ", " << b[k + lane];
    }
}

TEST(SpectralMath, AngleIsWithinAFewUnitsInTheLastPlace)
{
    std::vector<float> re, im;
    pairsOf(testValues(), re, im);
    for (size_t k = 0; k < re.size(); ++k)
    {
        const double expectedAngle = std::atan2((double)im[k], (double)re[k]);
        // Along the negative real axis pi and -pi are the same angle; the origin's is 0.
        const double angleError = std::remainder(SpectralMath::angle(re[k], im[k]) - expectedAngle, 2.0 * pi);
        if (re[k] != 0.0f || im[k] != 0.0f)
        {
            ASSERT_LE(std::abs(angleError), 3.0 * ulpOf(expectedAngle) + 1.0e-44)
                << "angle of " << re[k] << " + i " << im[k];
        }
    }
    for (const float zero : {0.0f, -0.0f})
        EXPECT_EQ(SpectralMath::angle(zero, -zero), 0.0f);
}

// The angle is taken in two halves; the polynomial of the second is fitted to tangents within tan(pi/8) of
// zero, and the octant's start must be the multiple of pi/4 that the arctangent of the tangent completes.
TEST(SpectralMath, OctantLeavesTheArctangentItsFittedRange)
{
    std::vector<float> re, im;
    pairsOf(testValues(), re, im);
    const double tanEighthPi = std::tan(pi / 8.0);
    for (size_t k = 0; k < re.size(); ++k)
    {
        if (re[k] == 0.0f && im[k] == 0.0f)
            continue;
        float octantStart, tangent;
        SpectralMath::octantOf(re[k], im[k], octantStart, tangent);
        ASSERT_LE(std::abs((double)tangent), tanEighthPi * (1.0 + 1.0e-6)) << re[k] << ", " << im[k];
        const double eighths = (double)octantStart / (pi / 4.0);
        ASSERT_NEAR(eighths, std::round(eighths), 1.0e-6) << re[k] << ", " << im[k];
        ASSERT_LE(std::abs(eighths), 4.0 + 1.0e-6) << re[k] << ", " << im[k];
        const double expectedAngle = std::atan2((double)im[k], (double)re[k]);
        const double splitError =
            std::remainder((double)octantStart + std::atan((double)tangent) - expectedAngle, 2.0 * pi);
        ASSERT_LE(std::abs(splitError), ulpOf(octantStart) + ulpOf(expectedAngle) + 1.0e-44)
            << re[k] << ", " << im[k];
    }
}

TEST(SpectralMath, VectorLanesGiveTheSingleValues)
{
    std::vector<float> re, im;
    pairsOf(testValues(), re, im);
    expectLanesMatchSingleValues(re, im, [](auto a, auto b) { return SpectralMath::angle(a, b); });
    expectLanesMatchSingleValues(re, im,
                                 [](auto a, auto b)
                                 {
                                     decltype(a) octantStart, tangent;
                                     SpectralMath::octantOf(a, b, octantStart, tangent);
                                     return octantStart;
                                 });
    expectLanesMatchSingleValues(re, im,
                                 [](auto a, auto b)
                                 {
                                     decltype(a) octantStart, tangent;
                                     SpectralMath::octantOf(a, b, octantStart, tangent);
                                     return tangent;
                                 });

    std::vector<float> phases, unused;
    for (float p = -40.0f; p < 40.0f; p += 0.00731f)
        phases.push_back(p);
    for (float h = -0.5f; h <= 0.5f; h += 0.125f)
        phases.push_back(h);
    while (phases.size() % width != 0)
        phases.push_back(0.0f);
    unused.assign(phases.size(), 0.0f);
    expectLanesMatchSingleValues(phases, unused, [](auto p, auto) { return SpectralMath::wrapPhase(p); });
    expectLanesMatchSingleValues(phases, unused,
                                 [](auto p, auto)
                                 {
                                     decltype(p) s, c;
                                     SpectralMath::sineAndCosineOfHalfTurns(p, s, c);
                                     return s;
                                 });
    expectLanesMatchSingleValues(phases, unused,
                                 [](auto p, auto)
                                 {
                                     decltype(p) s, c;
                                     SpectralMath::sineAndCosineOfHalfTurns(p, s, c);
                                     return c;
                                 });
}

// The wrap is congruent to the phase to within float rounding, and lands in [-pi, pi] (give or take the
// rounding of the phase's turn count), also right at the odd multiples of pi where the count changes; over
// the phases the shifter wraps, a few turns either way, and beyond.
TEST(SpectralMath, WrapIsCongruentAndWithinPlusOrMinusPi)
{
    std::vector<float> phases;
    for (float p = -40.0f; p < 40.0f; p += 0.00137f)
        phases.push_back(p);
    for (int multiple = -11; multiple <= 11; multiple += 2)
    {
        float p = (float)(multiple * pi);
        for (int step = 0; step < 64; ++step)
            p = std::nextafter(p, -100.0f);
        for (int step = 0; step < 128; ++step, p = std::nextafter(p, 100.0f))
            phases.push_back(p);
    }
    for (const auto phase : phases)
    {
        const auto wrapped = SpectralMath::wrapPhase(phase);
        ASSERT_LE(std::abs(wrapped), (float)pi + 2.0e-6f) << phase;
        const double turns = std::round(((double)phase - (double)wrapped) / (2.0 * pi));
        ASSERT_NEAR((double)wrapped, (double)phase - 2.0 * pi * turns, 4.0e-7) << phase;
    }
}

// sin(pi h) and cos(pi h) in double, with the whole turns taken away exactly first.
double sineOfHalfTurns(float h)
{
    return std::sin(pi * std::remainder((double)h, 2.0));
}

double cosineOfHalfTurns(float h)
{
    return std::cos(pi * std::remainder((double)h, 2.0));
}

// Each bin is turned by the difference of its phases, a few half turns either way: an error here is not kept,
// but it must stay at the level of float rounding over those turns and far beyond, where taking away the
// whole half turns is still exact.
TEST(SpectralMath, SineAndCosineOfHalfTurnsAreWithinFloatRounding)
{
    constexpr double bound = 2.0e-7;
    std::vector<float> turns;
    for (float h = -8.0f; h < 8.0f; h += 1.0e-5f)
        turns.push_back(h);
    for (const float far : {1000.3f, -54321.77f, 1048575.5f, -2097151.25f})
        for (int step = 0; step < 2000; ++step)
            turns.push_back(far + (float)step * 1.0e-3f);
    for (const float h : turns)
    {
        float s, c;
        SpectralMath::sineAndCosineOfHalfTurns(h, s, c);
        ASSERT_NEAR(s, sineOfHalfTurns(h), bound) << "sin of " << h << " half turns";
        ASSERT_NEAR(c, cosineOfHalfTurns(h), bound) << "cos of " << h << " half turns";
    }
    // Near zero the sine keeps its relative accuracy.
    for (float h = 1.0e-30f; h < 1.0e-3f; h *= 1.37f)
    {
        float s, c;
        SpectralMath::sineAndCosineOfHalfTurns(-h, s, c);
        ASSERT_NEAR(s / sineOfHalfTurns(-h), 1.0, 2.5e-7) << h;
        ASSERT_NEAR(c, cosineOfHalfTurns(-h), 1.0e-7) << h;
    }
}

// Whole half turns are taken away exactly: at each of them the sine is zero and the cosine 1 or -1 as the
// count is even or odd, on both sides of the halves where the rounding moves to the next count.
TEST(SpectralMath, WholeHalfTurnsAreExact)
{
    for (const int n : {0, 1, -1, 2, -2, 3, -3, 7, -8, 255, -1024, 1048575, -2097152})
    {
        float s, c;
        SpectralMath::sineAndCosineOfHalfTurns((float)n, s, c);
        EXPECT_EQ(s, 0.0f) << n;
        EXPECT_EQ(c, n % 2 == 0 ? 1.0f : -1.0f) << n;
    }
    for (const float half : {0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f})
        for (const float h : {std::nextafter(half, -10.0f), half, std::nextafter(half, 10.0f)})
        {
            float s, c;
            SpectralMath::sineAndCosineOfHalfTurns(h, s, c);
            EXPECT_NEAR(s, sineOfHalfTurns(h), 2.0e-7) << h;
            EXPECT_NEAR(c, cosineOfHalfTurns(h), 2.0e-7) << h;
        }
}
} // namespace
