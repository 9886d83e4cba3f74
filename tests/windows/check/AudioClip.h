#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A piece of multichannel audio, one vector of samples per channel.
struct AudioClip
{
    std::vector<std::vector<float>> channels;

    size_t frameCount() const { return channels.empty() ? 0 : channels.front().size(); }
};

// A clip with the name of the settings it was rendered with.
struct NamedClip
{
    std::string name;
    AudioClip clip;
};
