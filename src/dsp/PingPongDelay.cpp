#include "PingPongDelay.h"

#include <algorithm>
#include <cmath>

namespace
{
// Five seconds: the longest delay (two seconds) with room to spare.
constexpr float lineSeconds = 5.0f;
// The loop always runs two sides, even when the host gives it one channel.
constexpr int loopChannels = 2;

// Copies a run's samples into (or out of) one of the stage's lines, which it meets at `at` and may wrap.
void writeToLine(float* line, int lineLength, int at, const float* values, int numSamples) noexcept
{
    const int first = std::min(numSamples, lineLength - at);
    std::copy(values, values + first, line + at);
    std::copy(values + first, values + numSamples, line);
}
} // namespace

void PingPongDelay::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    const float lineSamples = lineSeconds * (float)sampleRate;
    delayLength = lineSamples > 0.0f ? (int)lineSamples + 1 : 1;
    delayLine.setSize(loopChannels, delayLength);
    arch = chosenVectorArch();
    loopFilter.prepare(spec);
    reset();
}

void PingPongDelay::reset() noexcept
{
    delayLine.clear();
    delayWritePos = 0;
    loopFilter.reset();
}

void PingPongDelay::setParameters(const BlockParameters& p) noexcept
{
    weights = {1.0f - p.balance, p.balance, p.mix, p.feedback};
    loopFilter.setLfo(p.lfo);
    loopFilter.setFrequency(p.frequency);

    // A read position modulo the line's length: a delay of a whole line's length or more (beyond any the
    // parameter reaches) reads where its remainder does.
    const float lineLength = (float)delayLength;
    float delay = p.delay * (float)sampleRate;
    if (!(delay >= 0.0f && delay < lineLength))
        delay -= lineLength * std::floor(delay / lineLength);
    delaySamples = delay >= 0.0f && delay < lineLength ? delay : 0.0f;
}

void PingPongDelay::process(float* left, float* right, int numSamples) noexcept
{
    if (delayLine.getNumChannels() < loopChannels) // not prepared yet
        return;

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int length = std::min(runLength, numSamples - start);
        auto* runRightInput = right != nullptr ? right + start : nullptr;
        if (delayLength > runLength && processRun(left + start, runRightInput, length))
            continue;
        // A sample that reads the position it writes passes through unchanged.
        for (int i = 0; i < length; ++i)
            processRun(left + start + i, runRightInput != nullptr ? runRightInput + i : nullptr, 1);
    }
}

// Takes numSamples samples through the loop, each step over all of them. Returns false, having changed
// nothing, when a sample reads what the run writes before it or the position it writes itself. A stereo run
// of whole batches is worked on where it is, and the lines take its values straight from the blend where
// they do not wrap; any other run is copied into the stage's own arrays, whose padding the kernels may use.
bool PingPongDelay::processRun(float* left, float* right, int numSamples) noexcept
{
    const bool inPlace = right != nullptr && right != left && numSamples % delayLoopKernels::widestBatch == 0;
    if (!inPlace)
    {
        std::copy(left, left + numSamples, runLeft.begin());
        const auto* rightInput = right != nullptr ? right : left;
        std::copy(rightInput, rightInput + numSamples, runRight.begin());
    }

    auto* lineLeft = delayLine.getWritePointer(0);
    auto* lineRight = delayLine.getWritePointer(1);
    const bool intoLines = inPlace && delayWritePos + numSamples <= delayLength;
    const int padded = (numSamples + delayLoopKernels::widestBatch - 1) / delayLoopKernels::widestBatch *
                       delayLoopKernels::widestBatch;
    const delayLoopKernels::Run run{lineLeft,
                                    lineRight,
                                    delayLength,
                                    delayWritePos,
                                    delaySamples,
                                    numSamples,
                                    padded,
                                    weights,
                                    inPlace ? left : runLeft.data(),
                                    inPlace ? right : runRight.data(),
                                    wetLeft.data(),
                                    wetRight.data(),
                                    filteredLeft.data(),
                                    filteredRight.data(),
                                    intoLines ? lineLeft + delayWritePos : wetLeft.data(),
                                    intoLines ? lineRight + delayWritePos : wetRight.data()};
    const bool avx2 = arch == VectorArch::avx2;
    if (!(avx2 ? delayLoopKernels::mixRun<Avx2>(run) : delayLoopKernels::mixRun<Sse2>(run)))
        return false;
    loopFilter.process(wetLeft.data(), wetRight.data(), filteredLeft.data(), filteredRight.data(),
                       numSamples);
    if (avx2)
        delayLoopKernels::blendRun<Avx2>(run);
    else
        delayLoopKernels::blendRun<Sse2>(run);

    if (!intoLines)
    {
        writeToLine(lineLeft, delayLength, delayWritePos, wetLeft.data(), numSamples);
        writeToLine(lineRight, delayLength, delayWritePos, wetRight.data(), numSamples);
    }
    delayWritePos += numSamples;
    if (delayWritePos >= delayLength)
        delayWritePos -= delayLength;

    if (inPlace)
        return true;
    if (right != nullptr)
    {
        std::copy(runLeft.begin(), runLeft.begin() + numSamples, left);
        std::copy(runRight.begin(), runRight.begin() + numSamples, right);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            left[i] = (runLeft[(size_t)i] + runRight[(size_t)i]) * 0.5f;
    }
    return true;
}
