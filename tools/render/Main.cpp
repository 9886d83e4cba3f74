// moonsift-render: renders audio through the Moonsift plug-in from the command line.

#include "AudioFiles.h"
#include "DefaultPhrase.h"
#include "OutputFile.h"
#include "PluginCatalogue.h"
#include "PluginLoader.h"
#include "PluginSettings.h"
#include "ProgressBar.h"
#include "RenderLoop.h"
#include "RenderOptions.h"
#include "SpectrogramPicture.h"
#include "dsp/EchoTail.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
// Returns the exit code for failure, so a caller can report and leave in one statement. Messages
// go to stderr because stdout may be carrying the WAV data.
int complain(const juce::String& message)
{
    std::fprintf(stderr, "moonsift-render: %s\n", message.toRawUTF8());
    return 1;
}

void warn(const juce::String& message)
{
    std::fprintf(stderr, "moonsift-render: warning: %s\n", message.toRawUTF8());
}

// Counts samples, not frames: a frame that is too loud on both channels adds 2. A sample at
// exactly 1.0 or -1.0 still fits and is not counted.
int countClippedSamples(const juce::AudioBuffer<float>& audio)
{
    int clipped = 0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs(audio.getSample(channel, i)) > 1.0f)
                ++clipped;
    return clipped;
}

// Runs the whole job in order: check the destinations, get the input, load and set up the plug-in,
// render, encode, then write. Each failing step prints its message and returns 1, and no output
// file is replaced until the render and the WAV encoding have both succeeded.
int run(const RenderOptions& options)
{
    const juce::File output = options.writesToStandardOutput()
                                  ? juce::File()
                                  : juce::File::getCurrentWorkingDirectory().getChildFile(options.outputPath);
    // Complain about every destination before spending time on the render.
    if (!options.writesToStandardOutput())
        if (const auto writable = OutputFile::checkWritable(output); writable.failed())
            return complain(writable.getErrorMessage());
    if (options.spectrogram != juce::File())
        if (const auto writable = OutputFile::checkWritable(options.spectrogram); writable.failed())
            return complain(writable.getErrorMessage());

    juce::AudioBuffer<float> input;
    // The rate of the built-in phrase; readStereo() replaces it with the file's own rate, and
    // everything below runs at whichever it is.
    double sampleRate = DefaultPhrase::sampleRate;
    if (options.input == juce::File())
        input = DefaultPhrase::synthesise();
    else if (const auto read = AudioFiles::readStereo(options.input, input, sampleRate); read.failed())
        return complain(read.getErrorMessage());

    const auto pluginFile =
        options.plugin != juce::File() ? options.plugin : PluginLoader::findDefaultPlugin();
    // Declared before the plug-in, so the plug-in instance is destroyed first and the loader
    // outlives it.
    PluginLoader loader;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    if (const auto loaded = loader.load(pluginFile, sampleRate, options.blockSize, plugin); loaded.failed())
        return complain(loaded.getErrorMessage());

    PluginSettings settings(*plugin);
    if (const auto applied = settings.apply(options); applied.failed())
        return complain(applied.getErrorMessage());

    // Empty when the loaded plug-in gives no loop settings. The echo period then falls back to 2
    // seconds, which also serves as the tail estimate for the progress display.
    const auto loopSettings = settings.loopSettings();
    TailRule tail;
    tail.fixedSeconds = options.tailSeconds;
    tail.echoPeriodSeconds = loopSettings ? loopSettings->delay : 2.0;
    tail.capSeconds = defaultTailCapSeconds;
    // Moonsift's echoes die away in about the time it tells a host; for another plug-in a period is a guess.
    const auto expectedTail =
        loopSettings ? EchoTail::secondsUntilSilent(*loopSettings, sampleRate) : tail.echoPeriodSeconds;

    // The settings went in once before this point, so that loopSettings() could read them. They
    // are applied again after prepare(), so the render starts from them whatever preparing did to
    // the plug-in's state.
    RenderLoop loop(*plugin, sampleRate, options.blockSize);
    loop.prepare();
    settings.reapply();
    // These lengths only scale the display; the tail rule passed to render() governs the real end.
    // The built-in phrase counts as 168000 / 48000 = 3.5 seconds of input. A tail length set by
    // the user is taken as it is, while an estimated one is limited to the cap.
    ProgressBar progress(!options.quiet, input.getNumSamples() / sampleRate,
                         options.tailSeconds.value_or(juce::jmin(expectedTail, tail.capSeconds)));
    const auto rendered = loop.render(input, tail, progress);
    plugin->releaseResources();

    // Only the 24-bit output clips at full scale; float samples keep values beyond it, so no
    // warning is needed there.
    if (!options.floatOutput)
        if (const auto clipped = countClippedSamples(rendered); clipped > 0)
            warn(juce::String(clipped) +
                 " samples went past full scale and were clipped; --float keeps them");

    // Encoded in memory before any file is touched, so a failure here leaves existing output files
    // as they were.
    juce::MemoryBlock wav;
    if (const auto encoded = AudioFiles::encodeWav(rendered, sampleRate, options.floatOutput, wav);
        encoded.failed())
        return complain(encoded.getErrorMessage());

    // The picture is written before the WAV, so if it fails the command ends without writing any
    // audio.
    if (options.spectrogram != juce::File())
    {
        const auto inputTitle = options.input == juce::File() ? juce::String("Input: the built-in phrase")
                                                              : "Input: " + options.input.getFileName();
        const auto outputTitle =
            "Output: " + plugin->getName() +
            (options.presetName.isNotEmpty() ? ", preset " + options.presetName : juce::String());
        const auto picture =
            SpectrogramPicture::draw({&input, inputTitle}, {&rendered, outputTitle}, sampleRate);
        if (const auto written =
                OutputFile::replaceWith(options.spectrogram, SpectrogramPicture::encodePng(picture));
            written.failed())
            return complain(written.getErrorMessage());
    }

    // The bytes are the same for both destinations. A failed write also makes the command return
    // 1.
    const auto written = options.writesToStandardOutput() ? OutputFile::writeToStandardOutput(wav)
                                                          : OutputFile::replaceWith(output, wav);
    if (written.failed())
        return complain(written.getErrorMessage());
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));

    RenderOptions options;
    if (const auto parsed = parseRenderOptions(arguments, options); parsed.failed())
        return complain(parsed.getErrorMessage());
    // Help is tested first, so asking for both help and the preset list prints only the help. Both
    // answers return before JUCE is started or a plug-in is loaded.
    if (options.showHelp)
    {
        std::fputs(renderHelpText().toRawUTF8(), stdout);
        return 0;
    }
    if (options.listPresets)
    {
        for (const auto& preset : presetTable)
            std::printf("%s\n", preset.name);
        return 0;
    }

    // Plug-in hosting needs JUCE's message manager, on this thread, for the whole run.
    const juce::ScopedJuceInitialiser_GUI juce;
    // The plug-in and its loader are locals of run(), so they are gone before the JUCE initialiser
    // above is destroyed.
    return run(options);
}
