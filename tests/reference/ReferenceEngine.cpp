#include "ReferenceEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
} // namespace

void ReferenceEngine::fillHannWindow(std::vector<float>& w, int n)
{
    w.assign((size_t)n, 0.0f);
    for (int i = 0; i < n; ++i)
        w[(size_t)i] = 0.5f - 0.5f * std::cos((float)(twoPi * (double)(float)i / (double)(float)(n - 1)));
}

float ReferenceEngine::wrapPhase(float phase)
{
    const double p = phase;
    return (float)(p - twoPi * std::floor((p + pi) / twoPi));
}

ReferenceEngine::Shift ReferenceEngine::shiftFor(float semitones)
{
    Shift shift;
    const float requestedRatio = std::pow(2.0f, semitones / 12.0f);
    // Rounded so that a hop moves a whole number of samples.
    shift.hopRatio = (int)std::round(requestedRatio * (float)hopSize);
    shift.ratio = (float)shift.hopRatio / (float)hopSize;
    shift.resampledLength = (int)std::floor((float)fftSize / shift.ratio);
    fillHannWindow(shift.synthesisWindow, shift.resampledLength);
    return shift;
}

void ReferenceEngine::prepare(double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    const auto channels = (size_t)numChannels;

    transform = std::make_unique<juce::dsp::FFT>(9);
    inputFifo.assign(channels, std::vector<float>(fftSize, 0.0f));
    outputFifo.assign(channels, std::vector<float>(outputRingLength, 0.0f));
    inputWritePos = 0;
    outputWritePos = hopSize;
    outputReadPos = 0;
    samplesSinceFrame = 0;
    fillHannWindow(analysisWindow, fftSize);
    float windowSum = 0.0f;
    for (const auto value : analysisWindow)
        windowSum += value;
    windowGain = (float)fftSize * (0.125f / windowSum);
    timeBuffer.assign(fftSize, {});
    spectrumBuffer.assign(fftSize, {});
    lastAnalysisPhase.assign(channels, std::vector<float>(bins, 0.0f));
    synthesisPhase.assign(channels, std::vector<float>(bins, 0.0f));
    resampledFrame.assign(outputRingLength, 0.0f);

    delayLength = std::max(1, (int)(5.0f * (float)sampleRate) + 1);
    delayLine.assign(2, std::vector<float>((size_t)delayLength, 0.0f));
    delayWritePos = 0;
    monoRight.clear();

    leftFilter = {};
    rightFilter = {};
    envelope = 0.0f;
    lfoPhase = 0.0f;
    inverseSampleRate = 1.0f / (float)sampleRate;
    constexpr float inverseE = 0.36787945f;
    risingCoefficient = std::pow(inverseE, inverseSampleRate / 2.0f);
    fallingCoefficient = std::pow(inverseE, inverseSampleRate / 300.0f);
}

void ReferenceEngine::process(juce::AudioBuffer<float>& block, const ReferenceSettings& settings)
{
    const int numSamples = block.getNumSamples();
    shiftPitch(block, settings);
    if (numSamples == 0)
        return;
    if (numChannels >= 2)
    {
        runDelayLoop(block.getWritePointer(0), block.getWritePointer(1), numSamples, settings);
        return;
    }
    // Mono: the loop's right side hears a copy of the left, and the output is the mean of the two sides.
    auto* left = block.getWritePointer(0);
    monoRight.assign(left, left + numSamples);
    runDelayLoop(left, monoRight.data(), numSamples, settings);
    for (int i = 0; i < numSamples; ++i)
        left[i] = (left[i] + monoRight[(size_t)i]) * 0.5f;
}

void ReferenceEngine::shiftPitch(juce::AudioBuffer<float>& block, const ReferenceSettings& settings)
{
    const Shift leftShift = shiftFor(settings.pitchLeft);
    const Shift rightShift = shiftFor(settings.pitchRight);

    int in = inputWritePos, write = outputWritePos, read = outputReadPos, count = samplesSinceFrame;
    // The channels one after the other, each over the whole block from the same positions.
    for (int c = 0; c < numChannels; ++c)
    {
        in = inputWritePos;
        write = outputWritePos;
        read = outputReadPos;
        count = samplesSinceFrame;
        auto* samples = block.getWritePointer(c);
        auto& inputRing = inputFifo[(size_t)c];
        auto& outputRing = outputFifo[(size_t)c];
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const float x = samples[i];
            samples[i] = outputRing[(size_t)read];
            outputRing[(size_t)read] = 0.0f;
            read = (read + 1) % outputRingLength;
            inputRing[(size_t)in] = x;
            in = (in + 1) % fftSize;
            if (++count == hopSize)
            {
                runFrame(c, in, write, c == 0 ? leftShift : rightShift);
                write = (write + hopSize) % outputRingLength;
                count = 0;
            }
        }
    }
    inputWritePos = in;
    outputWritePos = write;
    outputReadPos = read;
    samplesSinceFrame = count;
}

void ReferenceEngine::runFrame(int c, int oldestInput, int writePos, const Shift& shift)
{
    const auto& inputRing = inputFifo[(size_t)c];
    auto& lastPhase = lastAnalysisPhase[(size_t)c];
    auto& outputPhase = synthesisPhase[(size_t)c];

    // A frame of exact silence makes no sound and starts the channel afresh: a note after it sounds as it
    // would in a newly prepared engine.
    if (std::all_of(inputRing.begin(), inputRing.end(), [](float x) { return x == 0.0f; }))
    {
        std::fill(lastPhase.begin(), lastPhase.end(), 0.0f);
        std::fill(outputPhase.begin(), outputPhase.end(), 0.0f);
        return;
    }

    // Analysis: the last 512 inputs, oldest first, under the square root of the Hann window.
    for (int j = 0; j < fftSize; ++j)
        timeBuffer[(size_t)j] = {
            std::sqrt(analysisWindow[(size_t)j]) * inputRing[(size_t)((oldestInput + j) % fftSize)], 0.0f};
    transform->perform(timeBuffer.data(), spectrumBuffer.data(), false);

    // Each of the real frame's distinct bins: its measured advance over a hop, unwrapped around the advance
    // its centre frequency implies, scaled by the ratio and added to its output phase. The expected advance,
    // 2 pi 64k/512, scaled by the ratio r/64 is the exact turn 2 pi (k r mod 512)/512.
    for (int k = 0; k < bins; ++k)
    {
        const auto bin = spectrumBuffer[(size_t)k];
        const float magnitude = std::hypot(bin.real(), bin.imag());
        const float phase = std::atan2(bin.imag(), bin.real());
        const float expected = (float)(twoPi * (double)((k * hopSize) % fftSize) / fftSize);
        const float expectedTurn = (float)(twoPi * (double)((k * shift.hopRatio) % fftSize) / fftSize);
        const float deviation = wrapPhase(phase - lastPhase[(size_t)k] - expected);
        const float newPhase = wrapPhase(outputPhase[(size_t)k] + expectedTurn + deviation * shift.ratio);
        lastPhase[(size_t)k] = phase;
        outputPhase[(size_t)k] = newPhase;
        spectrumBuffer[(size_t)k] = std::polar(magnitude, newPhase);
    }
    // The upper half mirrors the lower, as the spectrum of a real frame does.
    for (int k = bins; k < fftSize; ++k)
        spectrumBuffer[(size_t)k] = std::conj(spectrumBuffer[(size_t)(fftSize - k)]);

    transform->perform(spectrumBuffer.data(), timeBuffer.data(), true);

    // Resampling the frame by the inverse ratio turns the scaled phase advance into a change of pitch.
    const int length = shift.resampledLength;
    for (int j = 0; j < length; ++j)
    {
        const float x = (float)j * (float)fftSize / (float)length;
        const int i0 = (int)std::floor(x);
        const float frac = x - (float)i0;
        const float lower = timeBuffer[(size_t)i0].real();
        const float upper = timeBuffer[(size_t)((i0 + 1) % fftSize)].real();
        resampledFrame[(size_t)j] =
            (lower + frac * (upper - lower)) * std::sqrt(shift.synthesisWindow[(size_t)j]);
    }

    auto& outputRing = outputFifo[(size_t)c];
    for (int j = 0; j < length; ++j)
        outputRing[(size_t)((writePos + j) % outputRingLength)] += resampledFrame[(size_t)j] * windowGain;
}

void ReferenceEngine::runDelayLoop(float* left, float* right, int numSamples, const ReferenceSettings& p)
{
    const float delaySamples = p.delay * (float)sampleRate;
    const float lineLength = (float)delayLength;
    auto& line0 = delayLine[0];
    auto& line1 = delayLine[1];
    int w = delayWritePos;
    for (int i = 0; i < numSamples; ++i)
    {
        const float dryL = left[i] * (1.0f - p.balance);
        const float dryR = right[i] * p.balance;
        const float readPos = std::fmod(((float)w - delaySamples) + lineLength, lineLength);
        const int r = (int)std::floor(readPos);
        // A read on the write position passes the sample through untouched.
        if (r != w)
        {
            const float frac = readPos - (float)r;
            const int next = (r + 1) % delayLength;
            const float delayedL = line0[(size_t)r] + frac * (line0[(size_t)next] - line0[(size_t)r]);
            const float delayedR = line1[(size_t)r] + frac * (line1[(size_t)next] - line1[(size_t)r]);
            const float wetL = dryL + (delayedL - dryL) * p.mix;
            const float wetR = dryR + (delayedR - dryR) * p.mix;
            const auto [filteredL, filteredR] = processLoopFilters(wetL, wetR, p);
            const float blendL = wetL + (filteredL - wetL) * 0.5f;
            const float blendR = wetR + (filteredR - wetR) * 0.5f;
            left[i] = 7.0f * blendL;
            right[i] = 7.0f * blendR;
            // Each line takes the other side's blend: the echoes alternate.
            line0[(size_t)w] = dryL + blendR * p.feedback;
            line1[(size_t)w] = dryR + blendL * p.feedback;
        }
        w = (w + 1) % delayLength;
    }
    delayWritePos = w;
}

std::pair<float, float> ReferenceEngine::processLoopFilters(float left, float right,
                                                            const ReferenceSettings& p)
{
    // The centre follows the left side's envelope (2 s up, 300 s down) and a sine LFO, blended by lfo.
    const float level = std::abs(left);
    const float coefficient = level > envelope ? risingCoefficient : fallingCoefficient;
    envelope = coefficient * envelope + (1.0f - coefficient) * level;
    const float oscillator = 0.5f + 0.5f * std::sin(6.2831855f * lfoPhase);
    const float centre = 200.0f + 1100.0f * (oscillator + (envelope - oscillator) * p.lfo);
    lfoPhase += p.frequency * inverseSampleRate;
    if (lfoPhase >= 1.0f)
        lfoPhase -= 1.0f;

    // A constant-peak band-pass around the centre, a tenth of it wide, designed in double and stored as
    // float; both sides share it.
    const double w0 = twoPi * (double)centre / sampleRate;
    const double bandwidth = std::min(w0 / 10.0, 0.99 * pi);
    const double t = std::tan(bandwidth / 2.0);
    const double n = 1.0 / (1.0 + t);
    const float b0 = (float)(t * n), b1 = 0.0f, b2 = (float)(-t * n);
    const float a1 = (float)(-2.0 * std::cos(w0) * n), a2 = (float)((1.0 - t) * n);

    // The framework's filter step, transposed direct form II, with outputs within 1e-8 of zero flushed.
    const auto step = [&](FilterState& s, float x)
    {
        float y = b0 * x + s.state1;
        if (!(y < -1.0e-8f || y > 1.0e-8f))
            y = 0.0f;
        s.state1 = b1 * x - a1 * y + s.state2;
        s.state2 = b2 * x - a2 * y;
        return y;
    };
    const float filteredLeft = step(leftFilter, left);
    const float filteredRight = step(rightFilter, right);
    return {filteredLeft, filteredRight};
}
