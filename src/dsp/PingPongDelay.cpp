#include "PingPongDelay.h"

#include <algorithm>
#include <cmath>

namespace
{
// Five seconds: the longest delay (two seconds) with room to spare.
constexpr float lineSeconds = 5.0f;
constexpr float outputGain = 7.0f;
constexpr float filterBlend = 0.5f;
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

    const float leftWeight = 1.0f - p.balance;
    const float rightWeight = p.balance;
    const auto* leftLine = delayLine.getReadPointer(0);
    const auto* rightLine = delayLine.getReadPointer(1);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto at = (size_t)i;
        const int r = readIndexAt[at];
        const int next = r + 1 == delayLength ? 0 : r + 1;
        const float frac = readFractionAt[at];
        const float dryL = left[i] * leftWeight;
        const float dryR = right[i] * rightWeight;
        const float delayedL = leftLine[r] + frac * (leftLine[next] - leftLine[r]);
        const float delayedR = rightLine[r] + frac * (rightLine[next] - rightLine[r]);
        wetLeftAt[at] = dryL + (delayedL - dryL) * p.mix;
        wetRightAt[at] = dryR + (delayedR - dryR) * p.mix;
    }

    loopFilter.processLoopFilterBlock(wetLeftAt.data(), wetRightAt.data(), filteredLeftAt.data(),
                                      filteredRightAt.data(), numSamples, p.lfo, p.frequency);

    auto* leftWrite = delayLine.getWritePointer(0);
    auto* rightWrite = delayLine.getWritePointer(1);
    int w = delayWritePos;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto at = (size_t)i;
        const float blendL = wetLeftAt[at] + (filteredLeftAt[at] - wetLeftAt[at]) * filterBlend;
        const float blendR = wetRightAt[at] + (filteredRightAt[at] - wetRightAt[at]) * filterBlend;
        leftWrite[w] = left[i] * leftWeight + blendR * p.feedback;
        rightWrite[w] = right[i] * rightWeight + blendL * p.feedback;
        left[i] = outputGain * blendL;
        right[i] = outputGain * blendR;
        if (++w == delayLength)
            w = 0;
    }
    delayWritePos = w;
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
    bool clear = true;
    for (int i = 0; i < numSamples; ++i)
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
