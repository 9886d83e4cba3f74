#include "DefaultPhrase.h"

#include <cmath>
#include <vector>

namespace DefaultPhrase
{
namespace
{
constexpr double twoPi = 6.283185307179586;

struct Note
{
    double start;    // seconds
    double midiNote; // pitch
    float level;
    float pan; // 0 left, 1 right
};

// A short rising and falling figure in A minor, spread a little across the stereo field.
constexpr Note notes[] = {
    {0.00, 57, 0.50f, 0.40f}, {0.25, 60, 0.45f, 0.55f}, {0.50, 64, 0.45f, 0.45f}, {0.75, 69, 0.40f, 0.60f},
    {1.25, 67, 0.40f, 0.40f}, {1.50, 64, 0.45f, 0.55f}, {2.00, 62, 0.45f, 0.50f}, {2.25, 57, 0.55f, 0.50f},
};
constexpr double drumHit = 0.0;
// The loudest sample of the phrase, leaving room for what the effect adds.
constexpr float peakLevel = 0.4f;
constexpr double phraseSeconds = 3.5;

double frequencyOf(double midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0);
}

// Karplus-Strong: a burst of noise circulating in a delay line one period long, softened a little on
// every pass, which is how a plucked string loses its brightness.
void addPluck(juce::AudioBuffer<float>& audio, const Note& note, juce::Random& random)
{
    const auto period = juce::jmax(2, (int)std::lround(sampleRate / frequencyOf(note.midiNote)));
    std::vector<float> line((size_t)period);
    for (auto& sample : line)
        sample = random.nextFloat() * 2.0f - 1.0f;

    const auto first = (int)std::lround(note.start * sampleRate);
    const auto length = juce::jmin((int)(1.8 * sampleRate), audio.getNumSamples() - first);
    const auto leftGain = note.level * std::sqrt(1.0f - note.pan);
    const auto rightGain = note.level * std::sqrt(note.pan);
    size_t position = 0;
    for (int i = 0; i < length; ++i)
    {
        const auto next = (position + 1) % line.size();
        const auto sample = line[position];
        line[position] = 0.996f * 0.5f * (sample + line[next]);
        position = next;
        audio.addSample(0, first + i, sample * leftGain);
        audio.addSample(1, first + i, sample * rightGain);
    }
}

// A kick drum: a sine falling from 150 to 50 Hz under a fast decay, with a click of noise on top.
void addDrum(juce::AudioBuffer<float>& audio, double start, juce::Random& random)
{
    const auto first = (int)std::lround(start * sampleRate);
    const auto length = juce::jmin((int)(0.5 * sampleRate), audio.getNumSamples() - first);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        const auto frequency = 50.0 + 100.0 * std::exp(-t / 0.04);
        phase += twoPi * frequency / sampleRate;
        const auto body = std::sin(phase) * std::exp(-t / 0.15);
        const auto click = (random.nextFloat() * 2.0f - 1.0f) * std::exp(-t / 0.004);
        const auto sample = (float)(0.7 * body + 0.25 * click);
        audio.addSample(0, first + i, sample);
        audio.addSample(1, first + i, sample);
    }
}
} // namespace

juce::AudioBuffer<float> synthesise()
{
    juce::AudioBuffer<float> audio(2, (int)(phraseSeconds * sampleRate));
    audio.clear();
    juce::Random random(20240611); // fixed, so every run renders the same phrase
    for (const auto& note : notes)
        addPluck(audio, note, random);
    addDrum(audio, drumHit, random);
    // The last notes still ring when the phrase ends: let them die away rather than stop dead.
    const auto fade = (int)(0.3 * sampleRate);
    audio.applyGainRamp(audio.getNumSamples() - fade, fade, 1.0f, 0.0f);
    audio.applyGain(peakLevel / audio.getMagnitude(0, audio.getNumSamples()));
    return audio;
}
} // namespace DefaultPhrase
