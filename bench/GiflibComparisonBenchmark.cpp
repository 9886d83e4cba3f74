// Our GIF reader against giflib, the decoder most of the ecosystem uses, on the embedded animation: the time
// to decode one image to palette indices (the images taken in order and over again), and what each holds on
// the heap while it decodes.

#include "BinaryData.h"
#include "editor/gif/GifFrameReader.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
double heapInUse()
{
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void reportHeld(benchmark::State& state, double heldBytes)
{
    state.counters["heldBytes"] =
        benchmark::Counter(heldBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void oursDecodeOneImage(benchmark::State& state)
{
    const auto before = heapInUse();
    juce::MemoryInputStream input(BinaryData::ThreeJS6_gif, static_cast<size_t>(BinaryData::ThreeJS6_gifSize),
                                  false);
    GifFrameReader reader;
    reader.open(input);
    const auto firstImage = reader.getResumePoint();
    double held = 0.0;
    for (auto _ : state)
    {
        if (!reader.readNextFrameIndices())
        {
            reader.resumeFrom(firstImage);
            reader.readNextFrameIndices();
        }
        benchmark::DoNotOptimize(reader.getIndices());
        held = std::max(held, heapInUse() - before);
    }
    reportHeld(state, held);
}
BENCHMARK(oursDecodeOneImage)->Unit(benchmark::kMicrosecond);

struct MemoryReader
{
    const GifByteType* bytes;
    size_t size;
    size_t position;
};

int readFromMemory(GifFileType* gif, GifByteType* destination, int count)
{
    auto& source = *static_cast<MemoryReader*>(gif->UserData);
    const auto taken = std::min(static_cast<size_t>(count), source.size - source.position);
    std::memcpy(destination, source.bytes + source.position, taken);
    source.position += taken;
    return static_cast<int>(taken);
}

// giflib read record by record, as a player that streams the file would; every image into one buffer.
void giflibDecodeOneImage(benchmark::State& state)
{
    const auto before = heapInUse();
    MemoryReader source{reinterpret_cast<const GifByteType*>(BinaryData::ThreeJS6_gif),
                        static_cast<size_t>(BinaryData::ThreeJS6_gifSize), 0};
    int error = 0;
    auto* gif = DGifOpen(&source, readFromMemory, &error);
    if (gif == nullptr)
    {
        state.SkipWithError("giflib does not open the animation");
        return;
    }
    const auto firstRecord = source.position;
    std::vector<GifPixelType> indices(static_cast<size_t>(gif->SWidth) * static_cast<size_t>(gif->SHeight));
    const auto decodeNextImage = [&]
    {
        GifRecordType record;
        while (DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE)
        {
            if (record == EXTENSION_RECORD_TYPE)
            {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                    return false;
                while (block != nullptr)
                    if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                        return false;
            }
            else if (record == IMAGE_DESC_RECORD_TYPE)
            {
                // The image header alone: DGifGetImageDesc would also keep a record of every image read.
                if (DGifGetImageHeader(gif) != GIF_OK)
                    return false;
                return DGifGetLine(gif, indices.data(), gif->Image.Width * gif->Image.Height) == GIF_OK;
            }
        }
        return false;
    };

    double held = 0.0;
    for (auto _ : state)
    {
        if (!decodeNextImage())
        {
            source.position = firstRecord;
            decodeNextImage();
        }
        benchmark::DoNotOptimize(indices.data());
        held = std::max(held, heapInUse() - before);
    }
    reportHeld(state, held);
    DGifCloseFile(gif, &error);
}
BENCHMARK(giflibDecodeOneImage)->Unit(benchmark::kMicrosecond);
} // namespace
