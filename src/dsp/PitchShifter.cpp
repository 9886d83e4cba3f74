#include "PitchShifter.h"

#include "VectorArch.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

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

void PitchShifter::prepare(const juce::dsp::ProcessSpec& spec)
{
    // Made in place: a channel is several kilobytes, too much for a temporary on the stack.
    channels.clear();
    channels.resize((size_t)spec.numChannels);

    for (int k = 0; k < bins; ++k)
    {
        // 2 pi k 64/512, less the whole turns that bring it into [-pi, pi].
        const int steps = k * hopSize;
        const int wholeTurns = (steps + fftSize / 2) / fftSize;
        expectedAdvance[k] =
            (float)(juce::MathConstants<double>::twoPi * (steps - wholeTurns * fftSize) / fftSize);
        expectedAdvanceTurns[k] = (float)wholeTurns;
    }

    float window[fftSize];
    fillHannWindow(window, fftSize);
    float windowSum = 0.0f;
    for (const auto value : window)
        windowSum += value;
    for (int m = 0; m < fftSize / 2; ++m)
    {
        windowEven[m] = std::sqrt(window[2 * m]);
        windowOdd[m] = std::sqrt(window[2 * m + 1]);
    }
    // Scales the eight overlapping frames, each windowed twice by the square root of a Hann window, to sum
    // to 1; the inverse transform gives 512 times the frame.
    windowGain = windowSum != 0.0f ? (1.0f / (float)overlap) / windowSum : 0.0f;

    for (auto* shift : {&leftShift, &rightShift})
    {
        shift->evenStart.assign((size_t)stretchBlocks, 0);
        shift->oddStart.assign((size_t)stretchBlocks, 0);
        shift->lanes.assign((size_t)(2 * stretchRoom), 0);
        shift->evenWeight.assign((size_t)stretchRoom, 0.0f);
        shift->oddWeight.assign((size_t)stretchRoom, 0.0f);
        shift->pitch = std::numeric_limits<float>::quiet_NaN();
        shift->ratio = 0.0f;
        shift->length = 0;
    }
    runFrame = chosenVectorArch() == VectorArch::avx2 ? &runPitchFrame<Avx2> : &runPitchFrame<Sse2>;
    setPitches(0.0f, 0.0f);
    rewind();
}

void PitchShifter::setShift(Shift& shift, float pitch) noexcept
{
    // Before the first prepare there are no tables to fill, and no frame will run.
    if (shift.oddWeight.size() < (size_t)stretchRoom)
        return;

    if (pitch == shift.pitch)
        return;
    shift.pitch = pitch;
    const float semitones = juce::jlimit(lowestPitch, highestPitch, pitch);
    const float requestedRatio = std::pow(2.0f, semitones / 12.0f);
    const auto hopRatio = (int)std::round(requestedRatio * (float)hopSize);
    const auto ratio = (float)hopRatio / (float)hopSize;
    if (ratio == shift.ratio)
        return;
    shift.ratio = ratio;
    shift.hopRatio = hopRatio;

    const int length = (int)std::floor((float)fftSize / ratio);
    if (length == shift.length)
        return;
    shift.length = length;
    // The synthesis window, until each output's weights take its place.
    float* const window = shift.oddWeight.data();
    fillHannWindow(window, length);
    // Output j reads the frame at x = 512 j/length, between sample n = floor(x) and the next, n + 1 (past
    // the last, the first, which the frame holds again after it). Of the two, the even one is sample
    // 2 ((n + 1)/2) and the odd one sample 2 (n/2) + 1. The step from one output to the next is at most
    // 2, so eight outputs' pairs lie within eight even and eight odd samples.
    constexpr int block = PitchFrameJob::stretchBlock;
    for (int j = 0; j < stretchRoom; ++j)
    {
        const auto k = (size_t)j;
        if (j >= length)
        {
            shift.lanes[2 * k] = shift.lanes[2 * k + 1] = 0;
            shift.evenWeight[k] = shift.oddWeight[k] = 0.0f;
            if (j % block == 0)
                shift.evenStart[k / block] = shift.oddStart[k / block] = 0;
            continue;
        }
        const float weight = std::sqrt(window[k]) * windowGain;
        const float x = (float)j * (float)fftSize / (float)length;
        const auto below = (int)std::floor(x);
        const float fraction = x - (float)below;
        const int even = (below + 1) / 2;
        const int odd = below / 2;
        if (j % block == 0)
        {
            shift.evenStart[k / block] = even;
            shift.oddStart[k / block] = odd;
        }
        const int evenLane = even - shift.evenStart[k / block];
        const int oddLane = odd - shift.oddStart[k / block];
        jassert(evenLane < block && oddLane < block);
        shift.lanes[2 * k] = (std::uint16_t)evenLane;
        shift.lanes[2 * k + 1] = (std::uint16_t)oddLane;
        const float lowerWeight = weight * (1.0f - fraction);
        const float upperWeight = weight * fraction;
        const bool lowerIsEven = below % 2 == 0;
        shift.evenWeight[k] = lowerIsEven ? lowerWeight : upperWeight;
        shift.oddWeight[k] = lowerIsEven ? upperWeight : lowerWeight;
    }
}

void PitchShifter::setPitches(float pitchLeft, float pitchRight) noexcept
{
    setShift(leftShift, pitchLeft);
    setShift(rightShift, pitchRight);
}

void PitchShifter::reset() noexcept
{
    for (auto& channel : channels)
    {
        std::fill(std::begin(channel.input), std::end(channel.input), 0.0f);
        std::fill(std::begin(channel.outputRing), std::end(channel.outputRing), 0.0f);
        std::fill(std::begin(channel.lastPhase), std::end(channel.lastPhase), 0.0f);
        std::fill(std::begin(channel.outputSixtyFourths), std::end(channel.outputSixtyFourths), 0.0f);
        std::fill(std::begin(channel.outputOffset), std::end(channel.outputOffset), 0.0f);
        channel.lastRatio = 1.0f;
    }
    rewind();
}

void PitchShifter::rewind() noexcept
{
    inputWritePos = 0;
    // One hop ahead of the read position: the first frame is heard right after it is made.
    outputWritePos = hopSize % outputRingLength;
    outputReadPos = 0;
    samplesSinceFrame = 0;
}

PitchFrameJob PitchShifter::frameJob(Channel& channel, const Shift& shift, int oldestInput,
                                     int writePos) noexcept
{
    const float ratioChange = channel.lastRatio - shift.ratio;
    channel.lastRatio = shift.ratio;
    PitchFrameJob job{};
    job.inputEven = channel.input;
    job.inputOdd = channel.input + fftSize / 2;
    job.oldestHalf = oldestInput / 2;
    job.windowEven = windowEven;
    job.windowOdd = windowOdd;
    job.lastPhase = channel.lastPhase;
    job.outputSixtyFourths = channel.outputSixtyFourths;
    job.outputOffset = channel.outputOffset;
    job.expectedAdvance = expectedAdvance;
    job.expectedAdvanceTurns = expectedAdvanceTurns;
    job.ratio = shift.ratio;
    job.hopRatio = (float)shift.hopRatio;
    job.ratioChange = ratioChange;
    job.evenStart = shift.evenStart.data();
    job.oddStart = shift.oddStart.data();
    job.lanes = shift.lanes.data();
    job.evenWeight = shift.evenWeight.data();
    job.oddWeight = shift.oddWeight.data();
    job.length = shift.length;
    job.outputRing = channel.outputRing;
    job.ringLength = outputRingLength;
    job.writePos = writePos;
    job.transform = &transform;
    job.frame = frame;
    job.spectrumRe = spectrumRe;
    job.spectrumIm = spectrumIm;
    return job;
}

void PitchShifter::process(const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed || runFrame == nullptr)
    {
        rewind();
        return;
    }
    auto& block = context.getOutputBlock();
    const auto count = juce::jmin(block.getNumChannels(), channels.size());
    const auto numSamples = (int)block.getNumSamples();

    // Each channel runs the whole block from the same positions, so they all end on the same ones.
    const Positions start{inputWritePos, outputWritePos, outputReadPos, samplesSinceFrame};
    auto end = start;
    for (size_t c = 0; c < count; ++c)
        end = processChannel(channels[c], c == 0 ? leftShift : rightShift, block.getChannelPointer(c),
                             numSamples, start);
    inputWritePos = end.input;
    outputWritePos = end.outputWrite;
    outputReadPos = end.outputRead;
    samplesSinceFrame = end.sinceFrame;
}

PitchShifter::Positions PitchShifter::processChannel(Channel& channel, const Shift& shift, float* samples,
                                                     int numSamples, Positions at) noexcept
{
    // The samples between two frames are moved as runs: each input into the input ring, then the output
    // ring's sample into its place, which the ring gives up (it is zeroed for the frames to add into).
    for (int i = 0; i < numSamples;)
    {
        const int run = juce::jmin(numSamples - i, hopSize - at.sinceFrame);
        // A run ends on a hop, which never lies past the end of the input ring; its samples go to the ring's
        // even and odd halves by turns.
        const int firstOdd = at.input % 2;
        float* even = channel.input + (at.input + 1) / 2;
        float* odd = channel.input + fftSize / 2 + at.input / 2;
        for (int t = firstOdd; t < run; t += 2)
            *even++ = samples[i + t];
        for (int t = 1 - firstOdd; t < run; t += 2)
            *odd++ = samples[i + t];
        at.input = (at.input + run) % fftSize;
        for (int done = 0; done < run;)
        {
            const int part = juce::jmin(run - done, outputRingLength - at.outputRead);
            float* ring = channel.outputRing + at.outputRead;
            std::copy(ring, ring + part, samples + i + done);
            std::fill(ring, ring + part, 0.0f);
            at.outputRead = (at.outputRead + part) % outputRingLength;
            done += part;
        }
        i += run;
        at.sinceFrame += run;

        if (at.sinceFrame == hopSize)
        {
            runFrame(frameJob(channel, shift, at.input, at.outputWrite));
            at.outputWrite = (at.outputWrite + hopSize) % outputRingLength;
            at.sinceFrame = 0;
        }
    }
    return at;
}
