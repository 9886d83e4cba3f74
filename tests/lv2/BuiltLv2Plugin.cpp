#include "BuiltLv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace
{
std::string manifestPluginUri(const std::string& bundle)
{
    std::ifstream manifest(bundle + "/manifest.ttl");
    std::stringstream text;
    text << manifest.rdbuf();
    const std::regex pluginSubject(R"(<([^>]+)>\s+a\s+lv2:Plugin)");
    std::smatch match;
    const auto turtle = text.str();
    return std::regex_search(turtle, match, pluginSubject) ? match[1].str() : std::string();
}

template <typename Value> HostOption optionOf(const std::string& key, const std::string& type, Value value)
{
    HostOption option{key, type, std::vector<unsigned char>(sizeof value)};
    std::memcpy(option.bytes.data(), &value, sizeof value);
    return option;
}
} // namespace

BuiltLv2Plugin::BuiltLv2Plugin()
{
    const auto uri = manifestPluginUri(MOONSIFT_LV2_BUNDLE);
    if (uri.empty())
    {
        problem = "the built manifest.ttl names no plug-in";
        return;
    }
    found = LilvHost::plugin(uri);
    if (found == nullptr)
    {
        problem = "lilv finds no plug-in <" + uri + "> on LV2_PATH";
        return;
    }
    auto* bundlePath = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(found)), nullptr);
    const std::filesystem::path loadedFrom = bundlePath;
    lilv_free(bundlePath);
    std::error_code error;
    if (!std::filesystem::equivalent(loadedFrom, MOONSIFT_LV2_BUNDLE, error))
    {
        problem = "lilv loads <" + uri + "> from " + loadedFrom.string() + ", not from the build";
        found = nullptr;
    }
}

HostOption intOption(const std::string& key, int32_t value)
{
    return optionOf(key, LV2_ATOM__Int, value);
}

HostOption longOption(const std::string& key, int64_t value)
{
    return optionOf(key, LV2_ATOM__Long, value);
}

HostOption floatOption(const std::string& key, float value)
{
    return optionOf(key, LV2_ATOM__Float, value);
}

HostOption doubleOption(const std::string& key, double value)
{
    return optionOf(key, LV2_ATOM__Double, value);
}

HostOption boolOption(const std::string& key, bool value)
{
    return optionOf(key, LV2_ATOM__Bool, int32_t{value});
}

HostOption wideIntOption(const std::string& key, int64_t value)
{
    return optionOf(key, LV2_ATOM__Int, value);
}

HostOptionList::HostOptionList(BuiltLv2Plugin& plugin, const std::vector<HostOption>& given)
{
    values.reserve(given.size());
    for (const auto& option : given)
    {
        values.push_back(option.bytes);
        options.push_back({LV2_OPTIONS_INSTANCE, 0, plugin.map(option.key), uint32_t(option.bytes.size()),
                           plugin.map(option.type), option.hasValue ? values.back().data() : nullptr});
    }
    options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
}

std::optional<RunResult> instantiateAndRun(BuiltLv2Plugin& plugin, const LV2_Options_Option* options,
                                           double sampleRate, const StereoAudio& input, int blockSize,
                                           int passes)
{
    const LV2_Feature map{LV2_URID__map, plugin.mapFeature()};
    const LV2_Feature unmap{LV2_URID__unmap, plugin.unmapFeature()};
    const LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    std::vector<const LV2_Feature*> features{&map, &unmap, &bounded};
    if (options != nullptr)
        features.push_back(&optionsFeature);
    features.push_back(nullptr);

    auto* instance = lilv_plugin_instantiate(plugin.plugin(), sampleRate, features.data());
    if (instance == nullptr)
        return std::nullopt;

    const auto length = input.front().size();
    RunResult result{StereoAudio(2, std::vector<float>(length)), 0.0f};

    // The control sequence the host sends (empty) and room for what the plug-in sends back.
    alignas(LV2_Atom_Sequence) unsigned char controlIn[sizeof(LV2_Atom_Sequence)]{};
    alignas(LV2_Atom_Sequence) unsigned char notifyOut[65536]{};
    auto* control = reinterpret_cast<LV2_Atom_Sequence*>(controlIn);
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notifyOut);
    float freeWheeling = 0.0f;
    float enabled = 1.0f;
    std::vector<float> in[2], out[2];

    const auto port = [&](const char* symbol)
    {
        auto* node = lilv_new_string(plugin.world(), symbol);
        const auto* found = lilv_plugin_get_port_by_symbol(plugin.plugin(), node);
        lilv_node_free(node);
        return lilv_port_get_index(plugin.plugin(), found);
    };
    const uint32_t audioIn[] = {port("audio_in_1"), port("audio_in_2")};
    const uint32_t audioOut[] = {port("audio_out_1"), port("audio_out_2")};
    lilv_instance_connect_port(instance, port("in"), control);
    lilv_instance_connect_port(instance, port("out"), notify);
    lilv_instance_connect_port(instance, port("latency"), &result.reportedLatency);
    lilv_instance_connect_port(instance, port("freeWheeling"), &freeWheeling);
    lilv_instance_connect_port(instance, port("enabled"), &enabled);
    for (int channel = 0; channel < 2; ++channel)
    {
        in[channel].resize(size_t(blockSize));
        out[channel].resize(size_t(blockSize));
        lilv_instance_connect_port(instance, audioIn[channel], in[channel].data());
        lilv_instance_connect_port(instance, audioOut[channel], out[channel].data());
    }

    for (int pass = 0; pass < passes; ++pass)
    {
        lilv_instance_activate(instance);
        for (size_t start = 0; start < length; start += size_t(blockSize))
        {
            const auto count = std::min(size_t(blockSize), length - start);
            control->atom = {sizeof(LV2_Atom_Sequence_Body), plugin.map(LV2_ATOM__Sequence)};
            control->body = {};
            notify->atom = {uint32_t(sizeof notifyOut - sizeof(LV2_Atom)), plugin.map(LV2_ATOM__Chunk)};
            for (int channel = 0; channel < 2; ++channel)
                std::copy_n(input[size_t(channel)].begin() + long(start), count, in[channel].begin());
            lilv_instance_run(instance, uint32_t(count));
            for (int channel = 0; channel < 2; ++channel)
                std::copy_n(out[channel].begin(), count,
                            result.output[size_t(channel)].begin() + long(start));
        }
        lilv_instance_deactivate(instance);
    }
    lilv_instance_free(instance);
    return result;
}
