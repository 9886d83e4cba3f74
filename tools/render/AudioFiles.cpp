/*
 * Turns an audio file into a stereo float buffer, and a buffer into WAV bytes in memory. Reading
 * rejects unsuitable files step by step, from the path through the format to the length and rate,
 * before it allocates the buffer. Encoding passes a memory stream to a JUCE writer, and the bytes
 * are complete only once that writer is destroyed. Both report failure through the returned
 * result, and the output arguments count only on success.
 */
#include "AudioFiles.h"

namespace AudioFiles
{
namespace
{
juce::String quoted(const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}
} // namespace

juce::Result readStereo(const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    if (!file.exists())
        return juce::Result::fail("cannot read " + quoted(file) + ": no such file");
    if (file.isDirectory())
        return juce::Result::fail("cannot read " + quoted(file) + ": it is a folder");
    // The path exists and is no folder by now, so a null stream means that the file could not be
    // opened.
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return juce::Result::fail("cannot read " + quoted(file) + ": permission denied or unreadable");

    juce::AudioFormatManager formats;
    formats.registerFormat(new juce::WavAudioFormat, true);
    formats.registerFormat(new juce::AiffAudioFormat, false);
    formats.registerFormat(new juce::FlacAudioFormat, false);

    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(std::move(stream)));
    if (reader == nullptr)
        return juce::Result::fail(quoted(file) + " is not a WAV, AIFF or FLAC file that can be read");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return juce::Result::fail(quoted(file) + " has " + juce::String(reader->numChannels) +
                                  " channels; only mono and stereo files can be rendered");
    if (reader->lengthInSamples < 1)
        return juce::Result::fail(quoted(file) + " holds no audio");
    // JUCE buffers count samples in int. Stopping at half its range, 1073741823 samples or about
    // 6.2 hours at 48000 Hz, leaves room for later sums such as input plus tail.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        return juce::Result::fail(quoted(file) + " is too long to render in one go");
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
        return juce::Result::fail(quoted(file) + " has a sample rate of " + juce::String(reader->sampleRate) +
                                  " Hz; rates from 8000 to 384000 Hz can be rendered");

    const auto length = (int)reader->lengthInSamples;
    audio.setSize(2, length);
    if (!reader->read(&audio, 0, length, 0, true, true))
        return juce::Result::fail("cannot read " + quoted(file) + ": the audio data is damaged");
    // Makes both channels equal for a mono file, so callers can rely on two filled channels.
    if (reader->numChannels == 1)
        audio.copyFrom(1, 0, audio, 0, 0, length);
    sampleRate = reader->sampleRate;
    return juce::Result::ok();
}

juce::Result encodeWav(const juce::AudioBuffer<float>& audio, double sampleRate, bool floatSamples,
                       juce::MemoryBlock& encoded)
{
    encoded.reset();
    // The false makes the stream overwrite the block instead of appending to it. If no writer can
    // be made, the stream still belongs to this pointer and is freed on return.
    auto stream = std::make_unique<juce::MemoryOutputStream>(encoded, false);
    juce::WavAudioFormat wav;
    // JUCE writes 32-bit WAV samples as IEEE floats.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, (unsigned int)audio.getNumChannels(), floatSamples ? 32 : 24, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail("cannot encode a WAV file at " + juce::String(sampleRate) + " Hz");
    stream.release(); // the writer owns it now
    if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
        return juce::Result::fail("cannot encode the rendered audio as WAV");
    writer.reset(); // finishes the header
    return juce::Result::ok();
}

} // namespace AudioFiles
