// End-to-end runs of moonsift-render on small generated files, checked for what comes out.

#include "DirectRender.h"
#include "RenderFolder.h"

using TestAudio::FileFormat;

namespace
{
juce::AudioBuffer<float> asStereo(const juce::AudioBuffer<float>& audio)
{
    juce::AudioBuffer<float> stereo(2, audio.getNumSamples());
    stereo.copyFrom(0, 0, audio, 0, 0, audio.getNumSamples());
    stereo.copyFrom(1, 0, audio, audio.getNumChannels() - 1, 0, audio.getNumSamples());
    return stereo;
}

// A sine with an echo marker on top, so both steady and sudden sound pass through.
juce::AudioBuffer<float> music(int channels, double sampleRate, double seconds)
{
    auto audio = TestAudio::sine(channels, sampleRate, seconds, 330.0, 0.2f);
    const auto marker = TestAudio::burst(channels, 0, sampleRate, seconds, 0.05);
    for (int channel = 0; channel < channels; ++channel)
        audio.addFrom(channel, 0, marker, channel, 0, audio.getNumSamples());
    return audio;
}

struct FileCase
{
    FileFormat format;
    const char* extension;
    int channels;
    double sampleRate;
};

const FileCase fileCases[] = {
    {FileFormat::wavFloat, ".wav", 1, 44100.0}, {FileFormat::wav16, ".wav", 2, 48000.0},
    {FileFormat::aiff24, ".aiff", 2, 44100.0},  {FileFormat::flac24, ".flac", 1, 48000.0},
    {FileFormat::flac24, ".flac", 2, 44100.0},
};
} // namespace

class RenderToolFiles : public RenderFolder, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P(RenderToolFiles, BypassedOutputIsTheInputInStereoAtTheFilesRate)
{
    const auto& file = GetParam();
    const auto signal = music(file.channels, file.sampleRate, 0.4);
    const auto source = input(std::string("in") + file.extension, signal, file.sampleRate, file.format);
    // What the file really holds once stored at its bit depth.
    const auto stored = [&]
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(source)));
        juce::AudioBuffer<float> audio((int)reader->numChannels, (int)reader->lengthInSamples);
        reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
        return asStereo(audio);
    }();

    const auto rendered = render({"--quiet", "--bypass", "--float", "--tail", "0", source}, "out.wav");

    EXPECT_EQ(rendered.sampleRate, file.sampleRate);
    EXPECT_TRUE(rendered.usesFloatingPointData);
    ASSERT_EQ(rendered.audio.getNumChannels(), 2);
    EXPECT_EQ(rendered.audio.getNumSamples(), signal.getNumSamples());
    EXPECT_EQ(TestAudio::largestDifference(rendered.audio, stored), 0.0f);
}

TEST_P(RenderToolFiles, ProcessedOutputIsWhatThePluginGivesWhenHostedDirectly)
{
    const auto& file = GetParam();
    const auto signal = music(file.channels, file.sampleRate, 0.4);
    const auto source =
        input(std::string("in") + file.extension, signal, file.sampleRate, FileFormat::wavFloat);

    // delay 0.5 s is (0.5 - 0.4) / 1.6 of its range, mix 0.3 is 0.3 of its own.
    const auto rendered =
        render({"--quiet", "--float", "--tail", "0.7", "--param", "delay=0.5", "--param", "mix=0.3", source},
               "out.wav");
    const auto reference =
        renderDirectly(asStereo(signal), file.sampleRate, 0.7, {{"Delay", 0.0625f}, {"Mix", 0.3f}});

    ASSERT_EQ(rendered.audio.getNumSamples(), reference.getNumSamples());
    EXPECT_LE(TestAudio::largestDifference(rendered.audio, reference), 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereoAtBothRates, RenderToolFiles, ::testing::ValuesIn(fileCases));

using RenderTool = RenderFolder;

TEST_F(RenderTool, APresetIsItsEightValuesSetByHandWhateverTheCase)
{
    const auto source = input("in.wav", music(2, 48000.0, 0.5), 48000.0);

    const auto byName =
        render({"--quiet", "--float", "--tail", "1", "--preset", "lUCKY sEVENS", source}, "a.wav");
    const auto byHand =
        render({"--quiet",      "--float",      "--tail",      "1",       "--param", "pitchLeft=7", "--param",
                "pitchRight=7", "--param",      "balance=0.4", "--param", "mix=0.6", "--param",     "delay=1",
                "--param",      "feedback=0.9", "--param",     "lfo=0.8", "--param", "frequency=5", source},
               "b.wav");

    ASSERT_EQ(byName.audio.getNumSamples(), byHand.audio.getNumSamples());
    EXPECT_EQ(TestAudio::largestDifference(byName.audio, byHand.audio), 0.0f);
}

TEST_F(RenderTool, AParameterAfterAPresetOverridesIt)
{
    const auto source = input("in.wav", music(1, 44100.0, 0.5), 44100.0);

    const auto overridden =
        render({"--quiet", "--float", "--tail", "1", "--preset", "octaver", "--param", "delay=0.8", source},
               "a.wav");
    const auto byHand = render(
        {"--quiet",        "--float",      "--tail",      "1",       "--param", "pitchLeft=-12", "--param",
         "pitchRight=-12", "--param",      "balance=0.5", "--param", "mix=0.5", "--param",       "delay=0.8",
         "--param",        "feedback=0.1", "--param",     "lfo=0.1", "--param", "frequency=0.1", source},
        "b.wav");
    EXPECT_EQ(TestAudio::largestDifference(overridden.audio, byHand.audio), 0.0f);

    if (engineChangesTheSound())
    {
        const auto plain =
            render({"--quiet", "--float", "--tail", "1", "--preset", "octaver", source}, "c.wav");
        EXPECT_GT(TestAudio::largestDifference(overridden.audio, plain.audio), 1.0e-3f);
    }
}

TEST_F(RenderTool, AFixedTailAddsExactlyThatMuchAfterTheInput)
{
    const auto signal = music(1, 44100.0, 0.5);
    const auto rendered = render(
        {"--quiet", "--bypass", "--float", "--tail", "1.5", input("in.wav", signal, 44100.0)}, "out.wav");

    ASSERT_EQ(rendered.audio.getNumSamples(), 22050 + 66150);
    // Bypassed, the tail is the silence that followed the input.
    EXPECT_EQ(rendered.audio.getMagnitude(22050, 66150), 0.0f);
    EXPECT_GT(rendered.audio.getMagnitude(0, 22050), 0.1f);
}

TEST_F(RenderTool, TheDefaultTailEndsOnceTheEchoesHaveDiedAway)
{
    const auto signal = TestAudio::burst(2, 0, 48000.0, 0.3, 0.05);
    const auto source = input("in.wav", signal, 48000.0);
    const std::vector<std::string> echoing{"--quiet", "--float", "--param", "mix=1", "--param", "delay=0.4"};

    auto longEchoes = echoing, shortEchoes = echoing;
    longEchoes.insert(longEchoes.end(), {"--param", "feedback=0.9", source});
    shortEchoes.insert(shortEchoes.end(), {"--param", "feedback=0", source});
    const auto ringing = render(longEchoes, "long.wav");
    const auto brief = render(shortEchoes, "short.wav");

    for (const auto* rendered : {&ringing, &brief})
    {
        EXPECT_GE(rendered->audio.getNumSamples(), signal.getNumSamples());
        EXPECT_LE(rendered->audio.getNumSamples(), signal.getNumSamples() + 60 * 48000);
        // It stops at the last sample that is still audible (above -90 dBFS).
        const auto last = rendered->audio.getNumSamples() - 1;
        if (last >= signal.getNumSamples())
        {
            const auto lastLevel = juce::jmax(std::abs(rendered->audio.getSample(0, last)),
                                              std::abs(rendered->audio.getSample(1, last)));
            EXPECT_GE(lastLevel, juce::Decibels::decibelsToGain(-90.0f));
        }
    }

    if (!engineChangesTheSound())
        GTEST_SKIP() << "the signal engine is still a pass-through: no echoes to ring out";
    // One echo after 0.4 s without feedback; many with feedback 0.9, each 0.4 s after the last.
    EXPECT_GT(brief.audio.getNumSamples(), (int)(0.4 * 48000));
    EXPECT_GT(ringing.audio.getNumSamples(), brief.audio.getNumSamples() + (int)(2 * 0.4 * 48000));
}

TEST_F(RenderTool, TheBlockSizeDoesNotChangeTheResult)
{
    const auto source = input("in.wav", music(2, 48000.0, 0.5), 48000.0);
    const auto small = render({"--quiet", "--float", "--tail", "1", "--block", "64", source}, "a.wav");
    const auto usual = render({"--quiet", "--float", "--tail", "1", source}, "b.wav");
    const auto odd = render({"--quiet", "--float", "--tail", "1", "--block", "3001", source}, "c.wav");

    EXPECT_LE(TestAudio::largestDifference(small.audio, usual.audio), 1.0e-6f);
    EXPECT_LE(TestAudio::largestDifference(odd.audio, usual.audio), 1.0e-6f);
}

TEST_F(RenderTool, AMonoFileRendersAsTheSameSoundOnBothChannels)
{
    const auto mono = music(1, 44100.0, 0.5);
    const auto fromMono =
        render({"--quiet", "--float", "--tail", "1", input("mono.wav", mono, 44100.0)}, "a.wav");
    const auto fromStereo =
        render({"--quiet", "--float", "--tail", "1", input("stereo.wav", asStereo(mono), 44100.0)}, "b.wav");

    EXPECT_EQ(TestAudio::largestDifference(fromMono.audio, fromStereo.audio), 0.0f);
}

TEST_F(RenderTool, StandardOutputGetsTheSameWavAsAFile)
{
    const auto source = input("in.wav", music(2, 48000.0, 0.3), 48000.0);
    const auto toFile = run({"--quiet", "--tail", "0.5", source, path("out.wav")});
    const auto toPipe = run({"--quiet", "--tail", "0.5", source, "-"});

    ASSERT_EQ(toFile.exitCode, 0) << toFile.standardError;
    ASSERT_EQ(toPipe.exitCode, 0) << toPipe.standardError;
    juce::MemoryBlock written;
    ASSERT_TRUE(file("out.wav").loadFileAsData(written));
    EXPECT_EQ(toPipe.standardOutput.size(), written.getSize());
    EXPECT_EQ(0, std::memcmp(toPipe.standardOutput.data(), written.getData(), written.getSize()));
    EXPECT_EQ(TestAudio::read(toPipe.standardOutput).bitsPerSample, 24u);
}

TEST_F(RenderTool, WithoutAnInputItRendersTheBuiltInPhraseTheSameEveryTime)
{
    const auto first = run({"--quiet", path("a.wav")});
    const auto second = run({"--quiet", path("b.wav")});
    ASSERT_EQ(first.exitCode, 0) << first.standardError;
    ASSERT_EQ(second.exitCode, 0) << second.standardError;

    const auto phrase = TestAudio::read(file("a.wav"));
    EXPECT_EQ(phrase.sampleRate, 48000.0);
    EXPECT_EQ(phrase.bitsPerSample, 24u);
    ASSERT_EQ(phrase.audio.getNumChannels(), 2);
    EXPECT_GE(phrase.audio.getNumSamples(), 3 * 48000);
    // Plucks and a drum: loud at the start, with notes still starting a second later.
    EXPECT_GT(TestAudio::rmsLevel(phrase.audio, 0, 48000.0, 0.0, 0.2), -30.0);
    EXPECT_GT(TestAudio::rmsLevel(phrase.audio, 1, 48000.0, 2.25, 2.5), -40.0);
    EXPECT_TRUE(file("a.wav").hasIdenticalContentTo(file("b.wav")));
}

TEST_F(RenderTool, ItListsTheNinePresetsInTheirOrder)
{
    const auto listed = run({"--list-presets"});
    ASSERT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.standardOutput, "Default\nSparkle\nOctaver\nLucky Sevens\nFallen\nKarma\nNephilim\n"
                                     "Ashes to Ashes\nHeaven & Hell\n");
}

TEST_F(RenderTool, TheSpectrogramIsAPictureOfTheInputAboveTheOutput)
{
    const auto source = input("in.wav", music(2, 48000.0, 0.5), 48000.0);
    const auto result = run({"--quiet", "--spectrogram", path("look.png"), source, path("out.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;

    const auto picture = juce::ImageFileFormat::loadFrom(file("look.png"));
    ASSERT_TRUE(picture.isValid());
    EXPECT_GT(picture.getWidth(), 800);
    EXPECT_GT(picture.getHeight(), 600);

    // Each half holds a spectrogram: many colours, not a blank panel.
    for (const auto top : {0, picture.getHeight() / 2})
    {
        std::set<juce::uint32> colours;
        for (int y = top; y < top + picture.getHeight() / 2; y += 3)
            for (int x = 0; x < picture.getWidth(); x += 3)
                colours.insert(picture.getPixelAt(x, y).getARGB());
        EXPECT_GT(colours.size(), 100u);
    }
}

TEST_F(RenderTool, AProgressBarShowsOnlyForRendersLongerThanASecond)
{
    const auto longer = input("long.wav", music(2, 48000.0, 2.0), 48000.0);
    const auto shorter = input("short.wav", music(2, 48000.0, 0.5), 48000.0);

    const auto shown = run({"--tail", "0", longer, path("a.wav")});
    const auto quiet = run({"--quiet", "--tail", "0", longer, path("b.wav")});
    const auto brief = run({"--tail", "0", shorter, path("c.wav")});

    EXPECT_NE(shown.standardError.find("100%"), std::string::npos) << shown.standardError;
    EXPECT_EQ(quiet.standardError, "");
    EXPECT_EQ(brief.standardError, "");
}

TEST_F(RenderTool, TheLv2BuildRendersLikeTheVst3)
{
    const auto source = input("in.wav", music(2, 44100.0, 0.5), 44100.0);
    const std::vector<std::string> settings{"--quiet",  "--float", "--tail", "1",
                                            "--preset", "Fallen",  source};

    auto throughLv2 = settings;
    throughLv2.insert(throughLv2.begin(), {"--plugin", MOONSIFT_LV2_PATH});
    const auto vst3 = render(settings, "vst3.wav");
    const auto lv2 = render(throughLv2, "lv2.wav");

    EXPECT_LE(TestAudio::largestDifference(vst3.audio, lv2.audio), 1.0e-6f);
}

TEST_F(RenderTool, BypassThroughTheLv2BuildGivesTheInput)
{
    const auto signal = music(2, 48000.0, 0.4);
    const auto rendered = render({"--quiet", "--float", "--bypass", "--tail", "0", "--plugin",
                                  MOONSIFT_LV2_PATH, input("in.wav", signal, 48000.0)},
                                 "out.wav");
    EXPECT_EQ(TestAudio::largestDifference(rendered.audio, signal), 0.0f);
}

// What the signal engine must do, seen through the tool; these wait for the engine to exist.

struct Transposition
{
    int semitones;
    double expectedHz;
};

class RenderToolTransposition : public RenderFolder, public ::testing::WithParamInterface<Transposition>
{
};

TEST_P(RenderToolTransposition, ASineComesOutAtTheTransposedPitch)
{
    if (!engineChangesTheSound())
        GTEST_SKIP() << "the signal engine is still a pass-through";
    const auto pitch = std::to_string(GetParam().semitones);
    const auto source = input("in.wav", TestAudio::sine(1, 48000.0, 1.0, 440.0, 0.2f), 48000.0);
    // mix 0 and no feedback: the output is the transposed input alone, with no echoes.
    const auto rendered =
        render({"--quiet", "--float", "--tail", "0", "--param", "pitchLeft=" + pitch, "--param",
                "pitchRight=" + pitch, "--param", "mix=0", "--param", "feedback=0", source},
               "out.wav");

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto transposed =
            TestAudio::levelAt(rendered.audio, channel, 48000.0, GetParam().expectedHz, 0.3, 0.9);
        const auto original = TestAudio::levelAt(rendered.audio, channel, 48000.0, 440.0, 0.3, 0.9);
        EXPECT_GT(transposed, original + 20.0) << "channel " << channel;
        EXPECT_GT(transposed, -40.0) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(OctavesAndAFifth, RenderToolTransposition,
                         ::testing::Values(Transposition{12, 880.0}, Transposition{-12, 220.0},
                                           Transposition{7, 660.0}));

TEST_F(RenderTool, EchoesAlternateBetweenTheChannelsOneDelayApart)
{
    if (!engineChangesTheSound())
        GTEST_SKIP() << "the signal engine is still a pass-through";
    // A marker on the left only, echoed with mix 1 (no direct sound), half a second apart.
    const auto source = input("in.wav", TestAudio::burst(2, 0, 48000.0, 0.3, 0.1), 48000.0);
    const auto rendered =
        render({"--quiet", "--float", "--tail", "1.5", "--param", "pitchLeft=0", "--param", "pitchRight=0",
                "--param", "mix=1", "--param", "feedback=0.5", "--param", "delay=0.5", source},
               "out.wav");
    const auto level = [&](int channel, double from, double length = 0.06)
    { return TestAudio::rmsLevel(rendered.audio, channel, 48000.0, from, from + length); };

    // Nothing before the first echo, the first on the left, the second on the right.
    EXPECT_LT(juce::jmax(level(0, 0.0, 0.55), level(1, 0.0, 0.55)), -70.0);
    EXPECT_GT(level(0, 0.6), level(1, 0.6) + 20.0);
    EXPECT_GT(level(1, 1.1), level(0, 1.1) + 20.0);
    EXPECT_GT(level(1, 1.1), -60.0);
}
