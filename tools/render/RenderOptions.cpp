/*
 * Turns the command line into a RenderOptions and builds the help text. The parser walks the
 * arguments once from left to right, storing options as it meets them and collecting the other
 * words as file names, whose meaning is settled only after the loop. It checks the form of the
 * arguments but opens no file and looks up no preset or parameter name; PluginSettings does those
 * lookups later. Names and ranges in the messages and the help come from PluginCatalogue.
 */
#include "RenderOptions.h"

#include "PluginCatalogue.h"

namespace
{
juce::Result fail(const juce::String& message)
{
    return juce::Result::fail(message);
}

// True only if strtod consumes the whole trimmed text, so "4" passes and "4s" does not.
// getDoubleValue() alone could not tell: it reads "abc" as 0, which is a valid tail.
bool isNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    std::strtod(start, &end);
    return end != start && *end == '\0';
}
} // namespace

// Writes into options as it goes, so after a failure they are partly filled and should not be
// used. When an option is repeated the later value replaces the earlier one, except for --param,
// which accumulates.
juce::Result parseRenderOptions(const juce::StringArray& arguments, RenderOptions& options)
{
    juce::StringArray files;
    bool optionsEnded = false;

    for (int index = 0; index < arguments.size(); ++index)
    {
        const auto& argument = arguments[index];
        // Moves index on to the value, so the loop does not treat that word as an argument of its
        // own. It takes the next word whatever it looks like: in "--preset --quiet" the preset
        // name becomes "--quiet". At the end of the list it returns false and leaves value and
        // index alone.
        const auto takesValue = [&](juce::String& value)
        {
            if (index + 1 >= arguments.size())
                return false;
            value = arguments[++index];
            return true;
        };

        // This test must come before the option chain: a lone "-" is a file name here, and after
        // "--" even a word like "-x.wav" is one.
        if (optionsEnded || argument == "-" || !argument.startsWith("-"))
        {
            files.add(argument);
            continue;
        }

        juce::String value;
        if (argument == "--")
            optionsEnded = true;
        else if (argument == "-h" || argument == "--help")
            options.showHelp = true;
        else if (argument == "--list-presets")
            options.listPresets = true;
        else if (argument == "-q" || argument == "--quiet")
            options.quiet = true;
        else if (argument == "--bypass")
            options.bypass = true;
        else if (argument == "--float")
            options.floatOutput = true;
        else if (argument == "--preset")
        {
            if (!takesValue(value))
                return fail("--preset needs a name, one of: " + PluginCatalogue::presetNameList());
            options.presetName = value;
        }
        else if (argument == "--param")
        {
            // takesValue() has to stand first, since the other tests read the value it fetches.
            // The split is at the first "=", so "a=b=c" gives the ID "a" and the value "b=c". An
            // empty value, as in "delay=", passes here and is left for PluginSettings::set() to
            // judge.
            if (!takesValue(value) || !value.containsChar('=') ||
                value.upToFirstOccurrenceOf("=", false, false).isEmpty())
                return fail("--param needs ID=VALUE, for example --param delay=0.8");
            options.parameterValues.emplace_back(value.upToFirstOccurrenceOf("=", false, false).trim(),
                                                 value.fromFirstOccurrenceOf("=", false, false).trim());
        }
        else if (argument == "--tail")
        {
            // The order matters: isNumber() rules out stray text before getDoubleValue() is
            // trusted with the range check.
            if (!takesValue(value) || !isNumber(value) || value.getDoubleValue() < 0.0 ||
                value.getDoubleValue() > maximumTailSeconds)
                return fail("--tail needs a number of seconds from 0 to " + juce::String(maximumTailSeconds));
            options.tailSeconds = value.getDoubleValue();
        }
        else if (argument == "--block")
        {
            // Allowing digits alone keeps out signs, fractions and spaces. An empty text also
            // passes containsOnly(), but it reads as 0 and fails the lower bound.
            if (!takesValue(value) || !value.containsOnly("0123456789") || value.getIntValue() < 1 ||
                value.getIntValue() > maximumBlockSize)
                return fail("--block needs a whole number of samples from 1 to " +
                            juce::String(maximumBlockSize));
            options.blockSize = value.getIntValue();
        }
        else if (argument == "--plugin")
        {
            // An empty path is refused because getChildFile() would resolve it to the working
            // directory itself.
            if (!takesValue(value) || value.isEmpty())
                return fail("--plugin needs the path of a .vst3 or .lv2 bundle");
            // getChildFile() returns an absolute path unchanged and resolves a relative one
            // against the working directory.
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        }
        else if (argument == "--spectrogram")
        {
            if (!takesValue(value) || !value.endsWithIgnoreCase(".png"))
                return fail("--spectrogram needs the name of a .png file");
            options.spectrogram = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        }
        else
            return fail("unknown option '" + argument + "' (see --help)");
    }

    // Help and the preset list need no files, so they return before the file checks. The loop has
    // finished by then, so a malformed option still fails even next to --help.
    if (options.showHelp || options.listPresets)
        return juce::Result::ok();
    if (files.isEmpty())
        return fail("no output file given (see --help)");
    if (files.size() > 2)
        return fail("too many files: give at most an input and an output (see --help)");

    // The last name is the output however many there are: "a.wav b.wav" reads a.wav and writes
    // b.wav, while "b.wav" alone leaves options.input untouched. The checks above guarantee one or
    // two names, so the index is valid.
    options.outputPath = files[files.size() - 1];
    if (files.size() == 2)
    {
        // "-" stands for standard output, so it is accepted only in the output's place.
        if (files[0] == "-")
            return fail("reading from standard input is not supported: name the input file");
        options.input = juce::File::getCurrentWorkingDirectory().getChildFile(files[0]);
    }
    // Standard output has no name to check, so it is exempt from the .wav rule.
    if (!options.writesToStandardOutput() && !options.outputPath.endsWithIgnoreCase(".wav"))
        return fail("the output is written as WAV: name it *.wav, or - for standard output");
    return juce::Result::ok();
}

namespace
{
// One line per sound parameter, from the plug-in's own table, so the help cannot drift from it.
juce::String soundParameterLines()
{
    juce::String lines;
    for (const auto& spec : parameterTable)
    {
        const juce::String id(spec.id);
        if (id == ParameterIds::bypass || id == ParameterIds::showKnobs || id == ParameterIds::presets)
            continue;
        // The indent of 26 and the padding to 11 start the ranges in one column. Padding never
        // shortens, so an ID of 11 or more characters would run into its range.
        lines << "                          " << id.paddedRight(' ', 11) << PluginCatalogue::rangeText(spec)
              << "\n";
    }
    return lines;
}
} // namespace

juce::String renderHelpText()
{
    juce::String text;
    // The preset names, parameter ranges and tail cap are inserted from the tables and the
    // constant. The rest is typed text, including the default block size of 512 and the -90 dB
    // limit, so a change to either needs an edit here as well. soundParameterLines() ends each row
    // with a line break, which is why the --tail text starts without one.
    text
        << "Usage: moonsift-render [options] [INPUT] OUTPUT\n"
           "\n"
           "Renders an audio file through the Moonsift plug-in, loaded the way a DAW loads it, and writes\n"
           "the result as a stereo WAV file at the input's sample rate. Without INPUT it renders a short\n"
           "phrase of plucks and a drum hit that it synthesises itself.\n"
           "\n"
           "  INPUT                 a WAV, AIFF or FLAC file, mono or stereo\n"
           "  OUTPUT                the WAV file to write (24-bit unless --float), or - for standard output\n"
           "\n"
           "Options:\n"
           "  --preset NAME         start from a built-in preset (upper or lower case):\n"
           "                          "
        << PluginCatalogue::presetNameList()
        << "\n"
           "  --param ID=VALUE      set a parameter in its own units, after the preset; repeatable:\n"
        << soundParameterLines()
        << "  --tail SECONDS        keep rendering this long after the input ends (default: until the\n"
           "                        echoes fall below -90 dB, at most "
        << juce::String(defaultTailCapSeconds)
        << " s)\n"
           "  --block N             process N samples per block (default 512)\n"
           "  --bypass              render with the plug-in bypassed: the output is the input\n"
           "  --float               write 32-bit float samples instead of 24-bit integers\n"
           "  --spectrogram FILE    also draw the input's and the output's spectrograms into FILE (.png)\n"
           "  --plugin PATH         load another .vst3 or .lv2 bundle instead of the Moonsift VST3\n"
           "  --list-presets        print the presets' names, one a line, and stop\n"
           "  -q, --quiet           no progress bar\n"
           "  -h, --help            show this help\n"
           "\n"
           "Examples:\n"
           "  moonsift-render phrase.wav\n"
           "  moonsift-render --preset \"lucky sevens\" guitar.wav guitar-moonsift.wav\n"
           "  moonsift-render --preset octaver --param delay=0.8 --param mix=0.3 drums.flac drums-wet.wav\n"
           "  moonsift-render --tail 4 --float --spectrogram voice.png voice.aiff voice-wet.wav\n"
           "  moonsift-render --plugin ~/.lv2/Moonsift.lv2 --quiet in.wav - | aplay\n";
    return text;
}
