#include "PitchShifter.h"

#include <cmath>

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
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const double p = phase;
    return (float)(p - twoPi * std::floor((p + pi) / twoPi));
}

void PitchShifter::preparePitchShifter(int numChannels)
{
    transform = std::make_unique<juce::dsp::FFT>(fftOrder);

    inputFifo.setSize(numChannels, fftSize);
    inputFifo.clear();
    outputFifo.setSize(numChannels, outputRingLength);
    outputFifo.clear();
    lastAnalysisPhase.setSize(numChannels, fftSize);
    lastAnalysisPhase.clear();
    synthesisPhase.setSize(numChannels, fftSize);
    synthesisPhase.clear();
    timeBuffer.fill({});
    spectrumBuffer.fill({});

    for (size_t k = 0; k < binFrequencies.size(); ++k)
        binFrequencies[k] = (float)(juce::MathConstants<double>::twoPi * (double)k / fftSize);

    fillHannWindow(analysisWindow.data(), fftSize);
    float windowSum = 0.0f;
    for (const auto value : analysisWindow)
        windowSum += value;
    // Scales the eight overlapping frames, each windowed twice by the square root of a Hann window, to sum
    // to 1.
    windowGain = windowSum != 0.0f ? (float)fftSize * ((1.0f / (float)overlap) / windowSum) : 0.0f;

    for (auto* shift : {&leftShift, &rightShift})
    {
        shift->synthesisWindow.assign((size_t)outputRingLength, 0.0f);
        shift->resampledLength = 0;
    }
    resampledFrame.assign((size_t)outputRingLength, 0.0f);

    resetPitchPositions();
}

void PitchShifter::beginChannelShift(ChannelShift& shift, float pitch)
{
    const float semitones = juce::jlimit(lowestPitch, highestPitch, pitch);
    const float requestedRatio = std::pow(2.0f, semitones / 12.0f);
    shift.shiftRatio = std::round(requestedRatio * (float)hopSize) / (float)hopSize;
    shift.resampledLength = (int)std::floor((float)fftSize / shift.shiftRatio);
    // Before the first prepare there is no window to fill, and no frame will run.
    if (shift.resampledLength > (int)shift.synthesisWindow.size())
    {
        shift.resampledLength = 0;
        return;
    }
    fillHannWindow(shift.synthesisWindow.data(), shift.resampledLength);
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

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            samples[i] = outputRing[read];
            outputRing[read] = 0.0f;
            if (++read == outputRingLength)
                read = 0;

            inputRing[in] = x;
            if (++in == fftSize)
                in = 0;

            if (++count == hopSize)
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

void PitchShifter::runFrame(int channel, int oldestInput, int writePos, const ChannelShift& shift)
{
    const auto* inputRing = inputFifo.getReadPointer(channel);
    for (int j = 0; j < fftSize; ++j)
        timeBuffer[(size_t)j] = {
            std::sqrt(analysisWindow[(size_t)j]) * inputRing[(oldestInput + j) % fftSize], 0.0f};

    transform->perform(timeBuffer.data(), spectrumBuffer.data(), false);

    auto* lastPhase = lastAnalysisPhase.getWritePointer(channel);
    auto* outputPhase = synthesisPhase.getWritePointer(channel);
    for (size_t k = 0; k < (size_t)fftSize; ++k)
    {
        auto& bin = spectrumBuffer[k];
        const float magnitude = std::hypot(bin.real(), bin.imag());
        const float phase = std::atan2(bin.imag(), bin.real());

        // The bin's measured advance over a hop, unwrapped around the advance its centre frequency implies.
        const float expected = (float)hopSize * binFrequencies[k];
        const float deviation = phase - lastPhase[k] - expected;
        const float advance = expected + wrapPhase(deviation);
        const float newPhase = wrapPhase(outputPhase[k] + advance * shift.shiftRatio);

        lastPhase[k] = phase;
        outputPhase[k] = newPhase;
        bin = std::polar(magnitude, newPhase);
    }

    transform->perform(spectrumBuffer.data(), timeBuffer.data(), true);

    // Stretching the frame by the inverse ratio turns the scaled phase advance into a change of pitch.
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

    auto* outputRing = outputFifo.getWritePointer(channel);
    int p = writePos;
    for (int j = 0; j < length; ++j)
    {
        outputRing[p] += resampledFrame[(size_t)j] * windowGain;
        if (++p == outputRingLength)
            p = 0;
    }
}
