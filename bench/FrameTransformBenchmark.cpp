// The pitch shifter's 512-point real transform, forward and back, on the same noise frames: our own transform
// against FFTW's (plans made once, before timing, as a prepare would; planned by estimate, as two instances
// must plan alike to sound alike, and by measurement for comparison).

#include "dsp/FrameTransform.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#if MOONSIFT_HAS_FFTW
#include <fftw3.h>
#endif

#include <vector>

namespace
{
constexpr int size = FrameTransform::size;
constexpr int bins = FrameTransform::bins;
constexpr int frameCount = 16;

std::vector<float> noiseFrames()
{
    juce::Random random(3);
    std::vector<float> frames((size_t)(size * frameCount));
    for (auto& x : frames)
        x = 2.0f * random.nextFloat() - 1.0f;
    return frames;
}

// range(0): 1 for the AVX2 build, 0 for SSE2. The frames are handed over as even and odd samples, as the
// shifter keeps them.
void ownTransform(benchmark::State& state)
{
    const bool avx2 = state.range(0) != 0;
    if (avx2 && chosenVectorArch() != VectorArch::avx2)
    {
        state.SkipWithError("no AVX2");
        return;
    }
    FrameTransform transform;
    const auto frames = noiseFrames();
    std::vector<float> even((size_t)size / 2), odd((size_t)size / 2);
    std::vector<float> re((size_t)FrameTransform::paddedBins), im((size_t)FrameTransform::paddedBins);
    for (auto _ : state)
        for (int f = 0; f < frameCount; ++f)
        {
            const float* frame = frames.data() + f * size;
            for (size_t n = 0; n < (size_t)size / 2; ++n)
            {
                even[n] = frame[2 * n];
                odd[n] = frame[2 * n + 1];
            }
            if (avx2)
            {
                transform.forward<Avx2>(even.data(), odd.data(), re.data(), im.data());
                transform.inverse<Avx2>(re.data(), im.data(), even.data(), odd.data());
            }
            else
            {
                transform.forward<Sse2>(even.data(), odd.data(), re.data(), im.data());
                transform.inverse<Sse2>(re.data(), im.data(), even.data(), odd.data());
            }
            benchmark::DoNotOptimize(even.data());
        }
    state.SetItemsProcessed(state.iterations() * frameCount);
}
BENCHMARK(ownTransform)->ArgName("avx2")->Arg(0)->Arg(1);

#if MOONSIFT_HAS_FFTW
// split: FFTW's guru interface with the real and imaginary parts in two arrays (what the shifter's bin loops
// read); interleaved: its basic interface with complex bins.
void fftwTransform(benchmark::State& state)
{
    const bool split = state.range(0) != 0;
    const auto frames = noiseFrames();
    auto* input = fftwf_alloc_real(size);
    auto* output = fftwf_alloc_real(size);
    auto* re = fftwf_alloc_real(bins);
    auto* im = fftwf_alloc_real(bins);
    auto* complexBins = fftwf_alloc_complex(bins);
    const unsigned flags = (unsigned)(state.range(1) != 0 ? FFTW_MEASURE : FFTW_ESTIMATE);
    fftwf_plan forward, inverse;
    if (split)
    {
        fftw_iodim dim{size, 1, 1};
        forward = fftwf_plan_guru_split_dft_r2c(1, &dim, 0, nullptr, input, re, im, flags);
        inverse =
            fftwf_plan_guru_split_dft_c2r(1, &dim, 0, nullptr, re, im, output, flags | FFTW_DESTROY_INPUT);
    }
    else
    {
        forward = fftwf_plan_dft_r2c_1d(size, input, complexBins, flags);
        inverse = fftwf_plan_dft_c2r_1d(size, complexBins, output, flags | FFTW_DESTROY_INPUT);
    }
    for (auto _ : state)
        for (int f = 0; f < frameCount; ++f)
        {
            std::copy(frames.data() + f * size, frames.data() + (f + 1) * size, input);
            if (split)
            {
                fftwf_execute_split_dft_r2c(forward, input, re, im);
                fftwf_execute_split_dft_c2r(inverse, re, im, output);
            }
            else
            {
                fftwf_execute_dft_r2c(forward, input, complexBins);
                fftwf_execute_dft_c2r(inverse, complexBins, output);
            }
            benchmark::DoNotOptimize(output);
        }
    state.SetItemsProcessed(state.iterations() * frameCount);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(input);
    fftwf_free(output);
    fftwf_free(re);
    fftwf_free(im);
    fftwf_free(complexBins);
}
BENCHMARK(fftwTransform)
    ->ArgNames({"split", "measured"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1});
#endif
} // namespace
