// Bad input: one clear line naming the problem, a non-zero exit, and no output file left behind.

#include "RenderFolder.h"

#include <regex>

namespace
{
// One row of the table below: a command line that must fail, and the pieces of text its error
// message must contain.
struct BadInput
{
    // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> arguments; // "@" stands for the test's folder, "@in" for a good input file
    std::vector<std::string> expectedInMessage;
};

// The expected texts are fragments looked for one by one, so their order within a row does not
// matter. A row's shape does: one that starts with "@in" and ends in "@/..." supplies its own
// output path, and any other row that has arguments gets a good one appended.
const BadInput badInputs[] = {
    {"MissingFile", {"@/nowhere.wav"}, {"cannot read", "nowhere.wav", "no such file"}},
    {"FolderAsInput", {"@"}, {"cannot read", "it is a folder"}},
    {"TextFileAsInput", {"@/notes.wav"}, {"notes.wav", "is not a WAV, AIFF or FLAC file"}},
    {"SurroundFile", {"@/surround.wav"}, {"has 6 channels", "only mono and stereo"}},
    {"UnknownPreset",
     {"--preset", "Cathedral", "@in"},
     {"unknown preset 'Cathedral'", "Default", "Sparkle", "Octaver", "Lucky Sevens", "Fallen", "Karma",
      "Nephilim", "Ashes to Ashes", "Heaven & Hell"}},
    {"UnknownParameter",
     {"--param", "reverb=0.5", "@in"},
     {"unknown parameter 'reverb'", "balance", "delay", "feedback", "lfo", "frequency", "mix", "pitchLeft",
      "pitchRight"}},
    {"DelayAboveItsRange",
     {"--param", "delay=2.5", "@in"},
     {"delay=2.5 is out of range", "0.4 to 2 seconds"}},
    {"PitchBelowItsRange",
     {"--param", "pitchLeft=-13", "@in"},
     {"pitchLeft=-13 is out of range", "-12 to 12 semitones"}},
    {"FeedbackAboveItsRange", {"--param", "feedback=1", "@in"}, {"feedback=1 is out of range", "0 to 0.9"}},
    {"PitchBetweenSemitones",
     {"--param", "pitchRight=3.5", "@in"},
     {"not a whole number", "-12 to 12 semitones"}},
    {"ValueThatIsNoNumber", {"--param", "mix=loud", "@in"}, {"'loud' is not a number", "0 to 1"}},
    {"ParameterWithoutValue", {"--param", "mix", "@in"}, {"--param needs ID=VALUE"}},
    {"PluginThatIsNotThere",
     {"--plugin", "@/Missing.vst3", "@in"},
     {"cannot load the plug-in", "Missing.vst3"}},
    {"PluginThatIsBroken", {"--plugin", "@/Broken.vst3", "@in"}, {"cannot load the plug-in", "Broken.vst3"}},
    {"PluginOfAnotherKind",
     {"--plugin", "@/notes.wav", "@in"},
     {"cannot load the plug-in", "neither a .vst3 nor an .lv2"}},
    {"Lv2BundleShadowedByAnInstalledCopy",
     {"--plugin", MOONSIFT_LV2_PATH, "@in"},
     {"cannot load the plug-in", "is also installed in", ".lv2/Moonsift.lv2"}},
    {"OutputInAMissingFolder", {"@in", "@/absent/out.wav"}, {"cannot write", "does not exist"}},
    {"OutputThatIsAFolder", {"@in", "@/folder.wav"}, {"cannot write", "it is a folder"}},
    {"OutputThatIsNotWav", {"@in", "@/out.mp3"}, {"name it *.wav"}},
    {"SpectrogramInAMissingFolder",
     {"--spectrogram", "@/absent/look.png", "@in"},
     {"cannot write", "look.png"}},
    {"NegativeTail", {"--tail", "-1", "@in"}, {"--tail needs a number of seconds"}},
    {"ZeroBlock", {"--block", "0", "@in"}, {"--block needs a whole number"}},
    {"UnknownOption", {"--wet", "@in"}, {"unknown option '--wet'"}},
    {"NoFilesAtAll", {}, {"no output file given"}},
};
} // namespace

// Fills the folder with one good input and the faulty files the rows refer to, so that each run
// meets the single problem its row is about.
class RenderToolBadInput : public RenderFolder, public ::testing::WithParamInterface<BadInput>
{
protected:
    void SetUp() override
    {
        // Creates the folder, so it has to come before anything is written into it.
        RenderFolder::SetUp();
        input("in.wav", TestAudio::sine(2, 48000.0, 0.2, 440.0, 0.2f), 48000.0);
        input("surround.wav", TestAudio::sine(6, 48000.0, 0.2, 440.0, 0.2f), 48000.0);
        file("notes.wav").replaceWithText("not audio at all\n");
        // Creating the file also creates its parent folders, which gives the bundle a plausible
        // layout around a library that cannot be loaded.
        file("Broken.vst3/Contents/x86_64-linux/Broken.so").create();
        file("Broken.vst3/Contents/x86_64-linux/Broken.so").replaceWithText("not a library");
        file("folder.wav").createDirectory();
        // An installed copy of the LV2 bundle in the home folder the tool is run with.
        const juce::File built(MOONSIFT_LV2_PATH);
        file(".lv2/Moonsift.lv2").createDirectory();
        built.getChildFile("manifest.ttl").copyFileTo(file(".lv2/Moonsift.lv2/manifest.ttl"));
    }

    // Turns a row's shorthand into the real command line. With the test's folder at /tmp/t, "@"
    // becomes /tmp/t and "@/nowhere.wav" becomes /tmp/t/nowhere.wav.
    std::vector<std::string> expandedArguments() const
    {
        std::vector<std::string> arguments;
        for (auto argument : GetParam().arguments)
        {
            // The exact "@in" has to be tested first: it starts with "@" too, and the general
            // branch would glue "in" straight onto the folder's name.
            if (argument == "@in")
                argument = path("in.wav");
            else if (argument.rfind('@', 0) == 0)
                argument = folder.getFullPathName().toStdString() + argument.substr(1);
            arguments.push_back(argument);
        }
        // Every case but the ones about the output names a good output file last.
        const auto& given = GetParam().arguments;
        // {"@in", "@/out.mp3"} names its output, while {"--plugin", "@/Missing.vst3", "@in"} does
        // not. The size check comes first because front and back must not be called on an empty
        // list.
        const auto namesOutput =
            given.size() >= 2 && given.back().rfind("@/", 0) == 0 && given.front() == "@in";
        // A row without arguments stays empty; an output path added here would hide the very error
        // it is meant to provoke.
        if (!namesOutput && !arguments.empty())
            arguments.push_back(path("out.wav"));
        return arguments;
    }
};

TEST_P(RenderToolBadInput, SaysWhatIsWrongInOneLineAndWritesNothing)
{
    // Counted after SetUp, so the prepared files are part of the baseline, and recursively, so
    // that something left in a subfolder shows as well.
    const auto before = folder.findChildFiles(juce::File::findFilesAndDirectories, true).size();
    const auto result = run(expandedArguments());

    EXPECT_NE(result.exitCode, 0);
    // regex_match has to cover the whole text, so a second line, a missing final newline or stray
    // output before the prefix fails the test.
    EXPECT_TRUE(std::regex_match(result.standardError, std::regex("moonsift-render: [^\n]+\n")))
        << result.standardError;
    for (const auto& expected : GetParam().expectedInMessage)
        EXPECT_NE(result.standardError.find(expected), std::string::npos)
            << "'" << expected << "' missing from: " << result.standardError;

    EXPECT_EQ(result.standardOutput, "");
    EXPECT_FALSE(file("out.wav").exists());
    // Catches leftovers under any other name, such as a temporary file or a newly made folder,
    // which the check for out.wav would miss.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, true).size(), before)
        << "something was left behind";
}

// Each row becomes a test of its own, for example
// EveryKind/RenderToolBadInput.SaysWhatIsWrongInOneLineAndWritesNothing/MissingFile, so one can be
// run alone with a filter.
INSTANTIATE_TEST_SUITE_P(EveryKind, RenderToolBadInput, ::testing::ValuesIn(badInputs),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });
