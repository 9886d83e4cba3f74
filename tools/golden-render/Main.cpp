// Renders every golden case through the plug-in's shared code and stores it as the test's reference, or with
// --compare prints how far the current build's renders are from the stored ones: for the tone renders the
// waveform's error (the test allows -50 dB), for the rich renders the largest difference of a 50 ms window's
// loudness and of a third-octave band (the test allows 0.5 dB and 1 dB).
//   moonsift-golden-render [--compare] [directory]

#include "support/GoldenRenders.h"
#include "support/SoundMeasures.h"

#include <iostream>

namespace
{
bool writeAll(const juce::File& directory)
{
    if (!directory.createDirectory())
    {
        std::cerr << "cannot create " << directory.getFullPathName() << "\n";
        return false;
    }
    for (const auto& goldenCase : golden::goldenCases)
    {
        const auto file = golden::fixtureFile(directory, goldenCase);
        if (!golden::write(file, golden::render(goldenCase), goldenCase))
        {
            std::cerr << "cannot write " << file.getFullPathName() << " (or the render does not fit it)\n";
            return false;
        }
        std::cout << file.getFullPathName() << "\n";
    }
    return true;
}

bool compareAll(const juce::File& directory)
{
    for (const auto& goldenCase : golden::goldenCases)
    {
        double storedRate = 0.0;
        const auto reference = golden::read(golden::fixtureFile(directory, goldenCase), storedRate);
        const auto rendered = golden::render(goldenCase);
        if (reference.getNumChannels() != rendered.getNumChannels() ||
            reference.getNumSamples() != rendered.getNumSamples())
        {
            std::cerr << goldenCase.name << ": no matching stored render\n";
            return false;
        }
        std::cout << goldenCase.name;
        for (int channel = 0; channel < rendered.getNumChannels(); ++channel)
        {
            std::cout << "  channel " << channel << ": ";
            if (goldenCase.material == golden::Material::tones)
            {
                std::cout << juce::String(golden::relativeErrorDb(rendered, reference, channel), 1) << " dB";
                continue;
            }
            const auto agreement = measures::compare(rendered, reference, channel, goldenCase.sampleRate);
            std::cout << "windows " << juce::String(agreement.worstWindowDb, 2) << " dB, bands "
                      << juce::String(agreement.worstBandDb, 2) << " dB";
        }
        std::cout << "\n";
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(argv[i]);

    const bool compare = arguments.contains("--compare");
    arguments.removeString("--compare");
    const juce::File directory = arguments.isEmpty()
                                     ? juce::File(MOONSIFT_GOLDEN_DIR)
                                     : juce::File::getCurrentWorkingDirectory().getChildFile(arguments[0]);
    return (compare ? compareAll(directory) : writeAll(directory)) ? 0 : 1;
}
