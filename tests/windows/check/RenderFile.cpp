/*
 * Stores renders as a tag, a count and then, for each render, its name, channel count, frame count
 * and samples, one channel after another. The reader takes the fields in exactly the order the
 * writer puts them, so change both together. Stream errors are left to build up and are tested at
 * the end.
 */
#include "RenderFile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace
{
constexpr char fileTag[4] = {'M', 'S', 'R', '1'};

void writeCount(std::ofstream& out, uint32_t count)
{
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
}

// A failed read counts as 0, so the resizes that follow a cut-off file ask for nothing.
uint32_t readCount(std::ifstream& in)
{
    uint32_t count = 0;
    in.read(reinterpret_cast<char*>(&count), sizeof count);
    return in ? count : 0;
}
} // namespace

bool writeRenderFile(const std::string& path, const std::vector<NamedClip>& renders)
{
    std::ofstream out(path, std::ios::binary);
    out.write(fileTag, sizeof fileTag);
    writeCount(out, static_cast<uint32_t>(renders.size()));
    for (const auto& render : renders)
    {
        writeCount(out, static_cast<uint32_t>(render.name.size()));
        out.write(render.name.data(), static_cast<std::streamsize>(render.name.size()));
        writeCount(out, static_cast<uint32_t>(render.clip.channels.size()));
        // One frame count serves all channels of a render, so they must be equally long.
        writeCount(out, static_cast<uint32_t>(render.clip.frameCount()));
        for (const auto& channel : render.clip.channels)
            out.write(reinterpret_cast<const char*>(channel.data()),
                      static_cast<std::streamsize>(channel.size() * sizeof(float)));
    }
    return static_cast<bool>(out);
}

std::optional<std::vector<NamedClip>> readRenderFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char tag[sizeof fileTag] = {};
    in.read(tag, sizeof tag);
    // A missing, too short or foreign file stops here, before a count from it sets a size.
    if (!in || !std::equal(tag, tag + sizeof tag, fileTag))
        return std::nullopt;

    std::vector<NamedClip> renders(readCount(in));
    for (auto& render : renders)
    {
        render.name.resize(readCount(in));
        in.read(render.name.data(), static_cast<std::streamsize>(render.name.size()));
        render.clip.channels.resize(readCount(in));
        const auto frames = readCount(in);
        for (auto& channel : render.clip.channels)
        {
            channel.resize(frames);
            in.read(reinterpret_cast<char*>(channel.data()),
                    static_cast<std::streamsize>(frames * sizeof(float)));
        }
    }
    // A file cut off anywhere gives no renders at all, not a partial list.
    if (!in)
        return std::nullopt;
    return renders;
}
