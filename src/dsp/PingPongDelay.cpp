#include "PingPongDelay.h"

#include "VectorSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
// Five seconds: the longest delay (two seconds) with room to spare.
constexpr float lineSeconds = 5.0f;
// The loop always runs two sides, even when the host gives it one channel.
constexpr int loopChannels = 2;

// fmod(position, length): for a position within two lengths, as every delay in range gives, one subtraction
// is exact and gives the same float.
float wrapToLine(float position, float length) noexcept
{
    if (position >= 0.0f && position < length)
        return position;
    if (position >= length && position < 2.0f * length)
        return position - length;
    return std::fmod(position, length);
}
} // namespace

void PingPongDelay::prepareDelayLoop(double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;

    const float lineSamples = lineSeconds * (float)sampleRate;
    delayLength = lineSamples > 0.0f ? (int)lineSamples + 1 : 1;
    delayLine.setSize(std::max(numChannels, loopChannels), delayLength);
    delayLine.clear();
    delayWritePos = 0;

    monoRight.assign((size_t)monoChunkLength, 0.0f);
    loopFilter.prepareLoopFilters(sampleRate);
}

void PingPongDelay::runDelayLoop(float* left, float* right, int numSamples, const BlockParameters& p)
{
    if (delayLine.getNumChannels() < loopChannels) // not prepared yet
        return;

    if (right != nullptr)
    {
        runStereoLoop(left, right, numSamples, p);
        return;
    }

    for (int start = 0; start < numSamples; start += monoChunkLength)
    {
        const auto length = std::min(monoChunkLength, numSamples - start);
        auto* chunk = left + start;
        std::copy(chunk, chunk + length, monoRight.begin());
        runStereoLoop(chunk, monoRight.data(), length, p);
        for (int i = 0; i < length; ++i)
            chunk[i] = (chunk[i] + monoRight[(size_t)i]) * 0.5f;
    }
}

void PingPongDelay::runStereoLoop(float* left, float* right, int numSamples, const BlockParameters& p)
{
    for (int start = 0; start < numSamples; start += runLength)
    {
        const auto length = std::min(runLength, numSamples - start);
        if (!runWholeRun(left + start, right + start, length, p))
            runSampleBySample(left + start, right + start, length, p);
    }
}

bool PingPongDelay::runWholeRun(float* left, float* right, int numSamples, const BlockParameters& p) noexcept
{
    if (!locateReads(numSamples, p.delay * (float)sampleRate))
        return false;
    mixReads(left, right, numSamples, p);
    loopFilter.processLoopFilterBlock(wetLeftAt.data(), wetRightAt.data(), filteredLeftAt.data(),
                                      filteredRightAt.data(), numSamples, p.lfo, p.frequency);
    writeBack(left, right, numSamples, p);
    return true;
}

// Where each sample of the run reads, as the sample-by-sample loop computes it. The run can be taken stage
// by stage only if no read meets a position the run writes before it: sample i reads positions r and r + 1,
// d = (w - r) mod delayLength behind the position w it writes, and the run has written the i positions
// behind w, so d must exceed i + 1 (d = 0, a read on the write position, passes the sample through).
bool PingPongDelay::locateReads(int numSamples, float delaySamples) noexcept
{
    if (delayLength <= runLength)
        return false;
    const float lineLength = (float)delayLength;
    int w = delayWritePos;
    int i = 0;
    bool clear = true;
#if MOONSIFT_SSE2
    const __m128i length = _mm_set1_epi32(delayLength);
    const __m128 lengthF = _mm_set1_ps(lineLength);
    const __m128 twoLengths = _mm_set1_ps(2.0f * lineLength);
    const __m128 delay = _mm_set1_ps(delaySamples);
    __m128 inRange = _mm_castsi128_ps(_mm_set1_epi32(-1));
    __m128i behindEnough = _mm_set1_epi32(-1);
    for (; i + 4 <= numSamples; i += 4)
    {
        __m128i wv = _mm_add_epi32(_mm_set1_epi32(w), _mm_setr_epi32(0, 1, 2, 3));
        wv = _mm_sub_epi32(
            wv, _mm_and_si128(_mm_cmpgt_epi32(wv, _mm_sub_epi32(length, _mm_set1_epi32(1))), length));
        const __m128 position = _mm_add_ps(_mm_sub_ps(_mm_cvtepi32_ps(wv), delay), lengthF);
        inRange = _mm_and_ps(inRange, _mm_and_ps(_mm_cmpge_ps(position, _mm_setzero_ps()),
                                                 _mm_cmplt_ps(position, twoLengths)));
        const __m128 readPos = _mm_sub_ps(position, _mm_and_ps(_mm_cmpge_ps(position, lengthF), lengthF));
        const __m128i r = _mm_cvttps_epi32(readPos);
        __m128i behind = _mm_sub_epi32(wv, r);
        behind = _mm_add_epi32(behind, _mm_and_si128(_mm_cmplt_epi32(behind, _mm_setzero_si128()), length));
        behindEnough = _mm_and_si128(
            behindEnough,
            _mm_cmpgt_epi32(behind, _mm_add_epi32(_mm_set1_epi32(i + 1), _mm_setr_epi32(0, 1, 2, 3))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(readIndexAt.data() + i), r);
        _mm_storeu_ps(readFractionAt.data() + i, _mm_sub_ps(readPos, _mm_cvtepi32_ps(r)));
        w += 4;
        if (w >= delayLength)
            w -= delayLength;
    }
    clear = _mm_movemask_ps(_mm_and_ps(inRange, _mm_castsi128_ps(behindEnough))) == 0xf;
#endif
    for (; i < numSamples; ++i)
    {
        const float position = ((float)w - delaySamples) + lineLength;
        clear = clear && position >= 0.0f && position < 2.0f * lineLength;
        const float readPos = position >= lineLength ? position - lineLength : position;
        const int r = (int)readPos;
        const int behind = w >= r ? w - r : w - r + delayLength;
        clear = clear && behind > i + 1;
        readIndexAt[(size_t)i] = r;
        readFractionAt[(size_t)i] = readPos - (float)r;
        if (++w == delayLength)
            w = 0;
    }
    return clear;
}

void PingPongDelay::mixReads(const float* left, const float* right, int numSamples,
                             const BlockParameters& p) noexcept
{
    const float leftWeight = 1.0f - p.balance;
    const float rightWeight = p.balance;
    const float mix = p.mix;
    const auto* leftLine = delayLine.getReadPointer(0);
    const auto* rightLine = delayLine.getReadPointer(1);
    int i = 0;
#if MOONSIFT_SSE2
    // Four neighbouring samples nearly always read four neighbouring positions, away from the line's end.
    for (; i + 4 <= numSamples; i += 4)
    {
        const int* r = readIndexAt.data() + i;
        __m128 leftAt, leftNext, rightAt, rightNext;
        if (r[3] - r[0] == 3 && r[0] + 4 < delayLength)
        {
            leftAt = _mm_loadu_ps(leftLine + r[0]);
            leftNext = _mm_loadu_ps(leftLine + r[0] + 1);
            rightAt = _mm_loadu_ps(rightLine + r[0]);
            rightNext = _mm_loadu_ps(rightLine + r[0] + 1);
        }
        else
        {
            int next[4];
            for (int j = 0; j < 4; ++j)
                next[j] = r[j] + 1 == delayLength ? 0 : r[j] + 1;
            leftAt = _mm_setr_ps(leftLine[r[0]], leftLine[r[1]], leftLine[r[2]], leftLine[r[3]]);
            leftNext =
                _mm_setr_ps(leftLine[next[0]], leftLine[next[1]], leftLine[next[2]], leftLine[next[3]]);
            rightAt = _mm_setr_ps(rightLine[r[0]], rightLine[r[1]], rightLine[r[2]], rightLine[r[3]]);
            rightNext =
                _mm_setr_ps(rightLine[next[0]], rightLine[next[1]], rightLine[next[2]], rightLine[next[3]]);
        }
        const __m128 frac = _mm_loadu_ps(readFractionAt.data() + i);
        const __m128 dryL = _mm_mul_ps(_mm_loadu_ps(left + i), _mm_set1_ps(leftWeight));
        const __m128 dryR = _mm_mul_ps(_mm_loadu_ps(right + i), _mm_set1_ps(rightWeight));
        const __m128 delayedL = _mm_add_ps(leftAt, _mm_mul_ps(frac, _mm_sub_ps(leftNext, leftAt)));
        const __m128 delayedR = _mm_add_ps(rightAt, _mm_mul_ps(frac, _mm_sub_ps(rightNext, rightAt)));
        _mm_storeu_ps(wetLeftAt.data() + i,
                      _mm_add_ps(dryL, _mm_mul_ps(_mm_sub_ps(delayedL, dryL), _mm_set1_ps(mix))));
        _mm_storeu_ps(wetRightAt.data() + i,
                      _mm_add_ps(dryR, _mm_mul_ps(_mm_sub_ps(delayedR, dryR), _mm_set1_ps(mix))));
    }
#endif
    for (; i < numSamples; ++i)
    {
        const auto at = (size_t)i;
        const int r = readIndexAt[at];
        const int next = r + 1 == delayLength ? 0 : r + 1;
        const float frac = readFractionAt[at];
        const float dryL = left[i] * leftWeight;
        const float dryR = right[i] * rightWeight;
        const float delayedL = leftLine[r] + frac * (leftLine[next] - leftLine[r]);
        const float delayedR = rightLine[r] + frac * (rightLine[next] - rightLine[r]);
        wetLeftAt[at] = dryL + (delayedL - dryL) * mix;
        wetRightAt[at] = dryR + (delayedR - dryR) * mix;
    }
}

void PingPongDelay::writeBack(float* left, float* right, int numSamples, const BlockParameters& p) noexcept
{
    const float leftWeight = 1.0f - p.balance;
    const float rightWeight = p.balance;
    const float feedback = p.feedback;
    auto* leftLine = delayLine.getWritePointer(0);
    auto* rightLine = delayLine.getWritePointer(1);
    int w = delayWritePos;
    int i = 0;
#if MOONSIFT_SSE2
    for (; i + 4 <= numSamples && w + 4 <= delayLength; i += 4)
    {
        const __m128 wetL = _mm_loadu_ps(wetLeftAt.data() + i);
        const __m128 wetR = _mm_loadu_ps(wetRightAt.data() + i);
        const __m128 half = _mm_set1_ps(filterBlend);
        const __m128 blendL =
            _mm_add_ps(wetL, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(filteredLeftAt.data() + i), wetL), half));
        const __m128 blendR =
            _mm_add_ps(wetR, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(filteredRightAt.data() + i), wetR), half));
        const __m128 dryL = _mm_mul_ps(_mm_loadu_ps(left + i), _mm_set1_ps(leftWeight));
        const __m128 dryR = _mm_mul_ps(_mm_loadu_ps(right + i), _mm_set1_ps(rightWeight));
        _mm_storeu_ps(leftLine + w, _mm_add_ps(dryL, _mm_mul_ps(blendR, _mm_set1_ps(feedback))));
        _mm_storeu_ps(rightLine + w, _mm_add_ps(dryR, _mm_mul_ps(blendL, _mm_set1_ps(feedback))));
        _mm_storeu_ps(left + i, _mm_mul_ps(_mm_set1_ps(outputGain), blendL));
        _mm_storeu_ps(right + i, _mm_mul_ps(_mm_set1_ps(outputGain), blendR));
        w += 4;
        if (w == delayLength)
            w = 0;
    }
#endif
    for (; i < numSamples; ++i)
    {
        const auto at = (size_t)i;
        const float blendL = wetLeftAt[at] + (filteredLeftAt[at] - wetLeftAt[at]) * filterBlend;
        const float blendR = wetRightAt[at] + (filteredRightAt[at] - wetRightAt[at]) * filterBlend;
        leftLine[w] = left[i] * leftWeight + blendR * feedback;
        rightLine[w] = right[i] * rightWeight + blendL * feedback;
        left[i] = outputGain * blendL;
        right[i] = outputGain * blendR;
        if (++w == delayLength)
            w = 0;
    }
    delayWritePos = w;
}

void PingPongDelay::runSampleBySample(float* left, float* right, int numSamples, const BlockParameters& p)
{
    const float delaySamples = p.delay * (float)sampleRate;
    const float lineLength = (float)delayLength;
    auto* leftLine = delayLine.getWritePointer(0);
    auto* rightLine = delayLine.getWritePointer(1);
    int w = delayWritePos;

    for (int i = 0; i < numSamples; ++i)
    {
        const float readPos = wrapToLine(((float)w - delaySamples) + lineLength, lineLength);
        const int r = (int)std::floor(readPos);
        jassert(r >= 0 && r < delayLength);

        // A read position on the write position (no delay at all, or exactly a line's length) would read the
        // sample about to be replaced: such a sample passes through untouched.
        if (r != w)
        {
            const float dryL = left[i] * (1.0f - p.balance);
            const float dryR = right[i] * p.balance;

            const float frac = readPos - (float)r;
            const int next = r + 1 == delayLength ? 0 : r + 1;
            const float delayedL = leftLine[r] + frac * (leftLine[next] - leftLine[r]);
            const float delayedR = rightLine[r] + frac * (rightLine[next] - rightLine[r]);

            const float wetL = dryL + (delayedL - dryL) * p.mix;
            const float wetR = dryR + (delayedR - dryR) * p.mix;

            const auto filtered = loopFilter.processLoopFilters(wetL, wetR, p.lfo, p.frequency);
            const float blendL = wetL + (filtered.left - wetL) * filterBlend;
            const float blendR = wetR + (filtered.right - wetR) * filterBlend;

            left[i] = outputGain * blendL;
            right[i] = outputGain * blendR;
            leftLine[w] = dryL + blendR * p.feedback;
            rightLine[w] = dryR + blendL * p.feedback;
        }

        if (++w == delayLength)
            w = 0;
    }

    delayWritePos = w;
}
