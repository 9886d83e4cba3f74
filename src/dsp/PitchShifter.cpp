#include "PitchShifter.h"

#include "SpectralMath.h"
#include "VectorSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
#if MOONSIFT_AVX2_KERNELS
// The frame samples at positions base + index (index 0 to 15) for eight lanes, from two neighbouring loads: a
// shuffle within each, and the upper one where the index reaches it. Gather instructions do the same, but are
// slow on many processors.
__attribute__((target("avx2"))) inline __m256 readSixteen(const float* base, __m256i index) noexcept
{
    const __m256 low = _mm256_permutevar8x32_ps(_mm256_loadu_ps(base), index);
    const __m256 high = _mm256_permutevar8x32_ps(_mm256_loadu_ps(base + 8), index);
    const __m256i upper = _mm256_cmpgt_epi32(index, _mm256_set1_epi32(7));
    return _mm256_blendv_ps(low, high, _mm256_castsi256_ps(upper));
}

// The stretch reads the frame at positions that rise by at most two a sample (the ratio is at most 2), so
// eight neighbouring samples read within sixteen neighbouring frame samples: on AVX2 they are worked eight
// at a time, with the scalar loop's operations in its order. Returns how many samples it stretched.
__attribute__((target("avx2"))) int stretchEightAtATime(const float* source, const int* sourceIndex,
                                                        const float* sourceFraction, const float* window,
                                                        float* stretched, int length,
                                                        int sourceLength) noexcept
{
    int j = 0;
    // The last group may read up to seventeen samples past its first index: stop where that would leave the
    // frame.
    for (; j + 8 <= length && sourceIndex[j] + 17 <= sourceLength; j += 8)
    {
        const int first = sourceIndex[j];
        const __m256i offset = _mm256_sub_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sourceIndex + j)), _mm256_set1_epi32(first));
        const __m256 lower = readSixteen(source + first, offset);
        const __m256 upper = readSixteen(source + first + 1, offset);
        const __m256 step = _mm256_mul_ps(_mm256_loadu_ps(sourceFraction + j), _mm256_sub_ps(upper, lower));
        _mm256_storeu_ps(stretched + j,
                         _mm256_mul_ps(_mm256_add_ps(lower, step), _mm256_loadu_ps(window + j)));
    }
    return j;
}
#endif
} // namespace

void PitchShifter::fillHannWindow(float* w, int n)
{
    jassert(n > 1);
    for (int i = 0; i < n; ++i)
    {
        const auto angle =
            (float)(juce::MathConstants<double>::twoPi * (double)(float)i / (double)(float)(n - 1));
        w[i] = 0.5f - 0.5f * std::cos(angle);
    }
}

float PitchShifter::wrapPhase(float phase)
{
    return SpectralMath::wrapPhase(phase);
}

void PitchShifter::preparePitchShifter(int numChannels)
{
    inputFifo.setSize(numChannels, fftSize);
    inputFifo.clear();
    outputFifo.setSize(numChannels, outputRingLength);
    outputFifo.clear();
    lastAnalysisPhase.setSize(numChannels, bins);
    lastAnalysisPhase.clear();
    synthesisPhase.setSize(numChannels, bins);
    synthesisPhase.clear();
    frame.fill(0.0f);

    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    for (size_t k = 0; k < expectedAdvance.size(); ++k)
        expectedAdvance[k] = wrapPhase((float)(twoPi * (double)((k * hopSize) % fftSize) / fftSize));

    fillHannWindow(analysisWindow.data(), fftSize);
    for (size_t j = 0; j < analysisWindow.size(); ++j)
        analysisWindowRoot[j] = std::sqrt(analysisWindow[j]);
    float windowSum = 0.0f;
    for (const auto value : analysisWindow)
        windowSum += value;
    // Scales the eight overlapping frames, each windowed twice by the square root of a Hann window, to sum
    // to 1.
    windowGain = windowSum != 0.0f ? (float)fftSize * ((1.0f / (float)overlap) / windowSum) : 0.0f;

    for (auto* shift : {&leftShift, &rightShift})
    {
        shift->synthesisWindowRoot.assign((size_t)outputRingLength, 0.0f);
        shift->sourceIndex.assign((size_t)outputRingLength, 0);
        shift->sourceFraction.assign((size_t)outputRingLength, 0.0f);
        shift->resampledLength = 0;
        shift->tabulatedLength = 0;
        shift->shiftRatio = 1.0f;
        fillExpectedTurns(*shift, hopSize);
    }
    resampledFrame.assign((size_t)outputRingLength, 0.0f);
#if MOONSIFT_AVX2_KERNELS
    avx2Available = processorHasAvx2();
#endif

    resetPitchPositions();
}

void PitchShifter::beginChannelShift(ChannelShift& shift, float pitch)
{
    const float semitones = juce::jlimit(lowestPitch, highestPitch, pitch);
    const float requestedRatio = std::pow(2.0f, semitones / 12.0f);
    const auto hopRatio = (int)std::round(requestedRatio * (float)hopSize);
    const auto newRatio = (float)hopRatio / (float)hopSize;
    if (newRatio != shift.shiftRatio)
        fillExpectedTurns(shift, hopRatio);
    shift.shiftRatio = newRatio;
    shift.resampledLength = (int)std::floor((float)fftSize / shift.shiftRatio);
    // Before the first prepare there is no window to fill, and no frame will run.
    if (shift.resampledLength > (int)shift.synthesisWindowRoot.size())
    {
        shift.resampledLength = 0;
        return;
    }
    if (shift.resampledLength == shift.tabulatedLength)
        return;

    const int length = shift.resampledLength;
    fillHannWindow(shift.synthesisWindowRoot.data(), length);
    for (int j = 0; j < length; ++j)
    {
        const auto k = (size_t)j;
        shift.synthesisWindowRoot[k] = std::sqrt(shift.synthesisWindowRoot[k]);
        const float x = (float)j * (float)fftSize / (float)length;
        shift.sourceIndex[k] = (int)std::floor(x);
        shift.sourceFraction[k] = x - (float)shift.sourceIndex[k];
    }
    shift.tabulatedLength = length;
}

void PitchShifter::fillExpectedTurns(ChannelShift& shift, int hopRatio)
{
    // The expected advance of bin k, 2 pi k/8 a hop, scaled by a ratio of r/64 turns the phase by
    // 2 pi (k r mod 512)/512 exactly.
    for (size_t k = 0; k < shift.expectedTurn.size(); ++k)
    {
        const auto turn = (k * (size_t)hopRatio) % (size_t)fftSize;
        shift.expectedTurn[k] =
            wrapPhase((float)(juce::MathConstants<double>::twoPi * (double)turn / fftSize));
    }
}

void PitchShifter::beginPitchBlock(float pitchLeft, float pitchRight)
{
    beginChannelShift(leftShift, pitchLeft);
    beginChannelShift(rightShift, pitchRight);
}

void PitchShifter::endPitchBlock()
{
    leftShift.resampledLength = 0;
    rightShift.resampledLength = 0;
}

void PitchShifter::resetPitchPositions()
{
    inputWritePos = 0;
    // One hop ahead of the read position: the first frame is heard right after it is made.
    outputWritePos = hopSize % outputRingLength;
    outputReadPos = 0;
    samplesSinceFrame = 0;
}

void PitchShifter::runPitchShifter(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    const auto channels = juce::jmin(numChannels, buffer.getNumChannels(), inputFifo.getNumChannels());
    int in = inputWritePos;
    int write = outputWritePos;
    int read = outputReadPos;
    int count = samplesSinceFrame;

    // Each channel runs the whole block from the same positions, so they all end on the same ones.
    for (int channel = 0; channel < channels; ++channel)
    {
        in = inputWritePos;
        write = outputWritePos;
        read = outputReadPos;
        count = samplesSinceFrame;

        auto* samples = buffer.getWritePointer(channel);
        auto* inputRing = inputFifo.getWritePointer(channel);
        auto* outputRing = outputFifo.getWritePointer(channel);
        const auto& shift = shiftFor(channel);

        // The samples between two frames are moved as runs: each input into the input ring, then the output
        // ring's sample into its place, which the ring gives up (it is zeroed for the frames to add into).
        for (int i = 0; i < numSamples;)
        {
            const int run = juce::jmin(numSamples - i, hopSize - count);
            for (int done = 0; done < run;)
            {
                const int part = juce::jmin(run - done, fftSize - in);
                std::copy(samples + i + done, samples + i + done + part, inputRing + in);
                in = (in + part) % fftSize;
                done += part;
            }
            for (int done = 0; done < run;)
            {
                const int part = juce::jmin(run - done, outputRingLength - read);
                std::copy(outputRing + read, outputRing + read + part, samples + i + done);
                std::fill(outputRing + read, outputRing + read + part, 0.0f);
                read = (read + part) % outputRingLength;
                done += part;
            }
            i += run;
            count += run;

            if (count == hopSize)
            {
                runFrame(channel, in, write, shift);
                write += hopSize;
                if (write >= outputRingLength)
                    write = 0;
                count = 0;
            }
        }
    }

    inputWritePos = in;
    outputWritePos = write;
    outputReadPos = read;
    samplesSinceFrame = count;
}

MOONSIFT_AVX2_CLONES void PitchShifter::runFrame(int channel, int oldestInput, int writePos,
                                                 const ChannelShift& shift)
{
    // The last 512 inputs, oldest first, under the square root of the analysis window.
    const auto* inputRing = inputFifo.getReadPointer(channel);
    const int firstPart = fftSize - oldestInput;
    for (int j = 0; j < firstPart; ++j)
        frame[(size_t)j] = analysisWindowRoot[(size_t)j] * inputRing[oldestInput + j];
    for (int j = firstPart; j < fftSize; ++j)
        frame[(size_t)j] = analysisWindowRoot[(size_t)j] * inputRing[j - firstPart];

    transform.forward(frame.data(), spectrumRe.data(), spectrumIm.data());
    advancePhases(channel, shift);
    transform.inverse(spectrumRe.data(), spectrumIm.data(), frame.data());
    frame[fftSize] = frame[0];

    // Stretching the frame by the inverse ratio turns the scaled phase advance into a change of pitch.
    const int length = shift.resampledLength;
    const float* __restrict source = frame.data();
    const int* __restrict sourceIndex = shift.sourceIndex.data();
    const float* __restrict sourceFraction = shift.sourceFraction.data();
    const float* __restrict window = shift.synthesisWindowRoot.data();
    float* __restrict stretched = resampledFrame.data();
    int done = 0;
#if MOONSIFT_AVX2_KERNELS
    if (avx2Available)
        done = stretchEightAtATime(source, sourceIndex, sourceFraction, window, stretched, length,
                                   (int)frame.size());
#endif
    for (int j = done; j < length; ++j)
    {
        const float lower = source[sourceIndex[j]];
        const float upper = source[sourceIndex[j] + 1];
        stretched[j] = (lower + sourceFraction[j] * (upper - lower)) * window[j];
    }

    float* __restrict outputRing = outputFifo.getWritePointer(channel);
    const int beforeWrap = juce::jmin(length, outputRingLength - writePos);
    for (int j = 0; j < beforeWrap; ++j)
        outputRing[writePos + j] += stretched[(size_t)j] * windowGain;
    for (int j = beforeWrap; j < length; ++j)
        outputRing[j - beforeWrap] += stretched[(size_t)j] * windowGain;
}

MOONSIFT_AVX2_CLONES void PitchShifter::advancePhases(int channel, const ChannelShift& shift) noexcept
{
    SpectralMath::magnitudesAndPhases(spectrumRe.data(), spectrumIm.data(), magnitudes.data(), phases.data(),
                                      bins);

    // Each bin's measured advance over a hop, unwrapped around the advance its centre frequency implies,
    // scaled by the ratio and accumulated into the output phase. The expected part of the scaled advance is
    // taken as the exact turn it makes, so that only the deviation is rounded.
    auto* __restrict lastPhase = lastAnalysisPhase.getWritePointer(channel);
    auto* __restrict outputPhase = synthesisPhase.getWritePointer(channel);
    const float ratio = shift.shiftRatio;
    for (size_t k = 0; k < (size_t)bins; ++k)
    {
        const float deviation = SpectralMath::wrapPhase(phases[k] - lastPhase[k] - expectedAdvance[k]);
        outputPhase[k] =
            SpectralMath::wrapPhase(outputPhase[k] + (shift.expectedTurn[k] + deviation * ratio));
        lastPhase[k] = phases[k];
    }

    SpectralMath::polarToCartesian(magnitudes.data(), outputPhase, spectrumRe.data(), spectrumIm.data(),
                                   bins);
}
