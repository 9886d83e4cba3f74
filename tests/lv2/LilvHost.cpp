#include "LilvHost.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

LilvHost::LilvHost() : lilvWorld(lilv_world_new())
{
    lilv_world_load_all(lilvWorld);
    known.atomFloat = map(LV2_ATOM__Float);
    known.atomInt = map(LV2_ATOM__Int);
    known.atomBool = map(LV2_ATOM__Bool);
    known.atomDouble = map(LV2_ATOM__Double);
    known.atomLong = map(LV2_ATOM__Long);
    known.atomUrid = map(LV2_ATOM__URID);
    known.atomObject = map(LV2_ATOM__Object);
    known.atomSequence = map(LV2_ATOM__Sequence);
    known.patchSet = map(LV2_PATCH__Set);
    known.patchProperty = map(LV2_PATCH__property);
    known.patchValue = map(LV2_PATCH__value);
    known.stateChanged = map(LV2_STATE__StateChanged);
}

LilvHost::~LilvHost()
{
    lilv_world_free(lilvWorld);
}

LV2_URID LilvHost::map(const std::string& uri)
{
    const auto known = uridsOfUris.find(uri);
    if (known != uridsOfUris.end())
        return known->second;
    uris.push_back(std::make_unique<std::string>(uri));
    const auto urid = (LV2_URID)uris.size();
    uridsOfUris.emplace(uri, urid);
    return urid;
}

std::string LilvHost::unmap(LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? *uris[urid - 1] : std::string();
}

const LilvPlugin* LilvHost::plugin(const std::string& uri) const
{
    auto* node = lilv_new_uri(lilvWorld, uri.c_str());
    const auto* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilvWorld), node);
    lilv_node_free(node);
    return found;
}

LV2_URID LilvHost::mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<LilvHost*>(handle)->map(uri);
}

const char* LilvHost::unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    const auto& uris = static_cast<LilvHost*>(handle)->uris;
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

namespace
{
constexpr size_t eventBufferSize = 65536;
}

HostedInstance::HostedInstance(LilvHost& hostToUse, const LilvPlugin* pluginToRun, double sampleRate)
    : host(hostToUse), plugin(pluginToRun)
{
    // The options as Ardour passes them: 32-bit integers.
    optionValues = {(int32_t)blockSize, (int32_t)blockSize, (int32_t)eventBufferSize, (int32_t)blockSize};
    const auto atomInt = host.map(LV2_ATOM__Int);
    const auto option = [&](const char* key, int32_t& value)
    { return LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, host.map(key), sizeof(int32_t), atomInt, &value}; };
    options = {option(LV2_BUF_SIZE__minBlockLength, optionValues[0]),
               option(LV2_BUF_SIZE__maxBlockLength, optionValues[1]),
               option(LV2_BUF_SIZE__sequenceSize, optionValues[2]),
               option(LV2_BUF_SIZE__nominalBlockLength, optionValues[3]),
               LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};

    featureStore = {{LV2_URID__map, host.mapFeature()},
                    {LV2_URID__unmap, host.unmapFeature()},
                    {LV2_OPTIONS__options, options.data()},
                    {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
    for (const auto& feature : featureStore)
        features.push_back(&feature);
    features.push_back(nullptr);

    lv2_atom_forge_init(&forge, host.mapFeature());
    inputEvents.resize(eventBufferSize);
    outputEvents.resize(eventBufferSize);

    instance = lilv_plugin_instantiate(plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;
    connectPorts();
    lilv_instance_activate(instance);
}

HostedInstance::~HostedInstance()
{
    if (instance == nullptr)
        return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

LV2_Handle HostedInstance::handle() const
{
    return lilv_instance_get_handle(instance);
}

void HostedInstance::connectPorts()
{
    auto* world = host.world();
    auto* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
    auto* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
    auto* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    auto* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);

    const auto numPorts = lilv_plugin_get_num_ports(plugin);
    audio.assign(numPorts, std::vector<float>(blockSize, 0.0f));
    controls.assign(numPorts, 0.0f);
    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index(plugin, index);
        if (lilv_port_is_a(plugin, port, audioClass))
        {
            lilv_instance_connect_port(instance, index, audio[index].data());
        }
        else if (lilv_port_is_a(plugin, port, controlClass))
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range(plugin, port, &defaultValue, nullptr, nullptr);
            controls[index] = defaultValue != nullptr ? lilv_node_as_float(defaultValue) : 0.0f;
            lilv_node_free(defaultValue);
            lilv_instance_connect_port(instance, index, &controls[index]);
        }
        else if (lilv_port_is_a(plugin, port, atomClass))
        {
            const bool isInput = lilv_port_is_a(plugin, port, inputClass);
            (isInput ? inputPort : notifyPort) = index;
            lilv_instance_connect_port(instance, index, isInput ? inputEvents.data() : outputEvents.data());
        }
    }
    lilv_node_free(audioClass);
    lilv_node_free(controlClass);
    lilv_node_free(atomClass);
    lilv_node_free(inputClass);
}

void HostedInstance::queueSet(const std::string& propertyUri, double value, LV2_URID type)
{
    if (!sequenceOpen)
    {
        lv2_atom_forge_set_buffer(&forge, inputEvents.data(), inputEvents.size());
        lv2_atom_forge_sequence_head(&forge, &sequenceFrame, 0);
        sequenceOpen = true;
    }
    const auto& urids = host.urids();
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, urids.patchSet);
    lv2_atom_forge_key(&forge, urids.patchProperty);
    lv2_atom_forge_urid(&forge, host.map(propertyUri));
    lv2_atom_forge_key(&forge, urids.patchValue);
    if (type == urids.atomInt)
        lv2_atom_forge_int(&forge, (int32_t)value);
    else if (type == urids.atomBool)
        lv2_atom_forge_bool(&forge, value != 0.0);
    else if (type == urids.atomLong)
        lv2_atom_forge_long(&forge, (int64_t)value);
    else if (type == urids.atomDouble)
        lv2_atom_forge_double(&forge, value);
    else
        lv2_atom_forge_float(&forge, (float)value);
    lv2_atom_forge_pop(&forge, &object);
}

NotifyMessages HostedInstance::run()
{
    const auto& urids = host.urids();
    if (!sequenceOpen)
    {
        lv2_atom_forge_set_buffer(&forge, inputEvents.data(), inputEvents.size());
        lv2_atom_forge_sequence_head(&forge, &sequenceFrame, 0);
    }
    lv2_atom_forge_pop(&forge, &sequenceFrame);
    sequenceOpen = false;

    // A host hands the plug-in an empty output sequence whose size is the room it has.
    auto* output = reinterpret_cast<LV2_Atom_Sequence*>(outputEvents.data());
    output->atom.type = host.map(LV2_ATOM__Chunk);
    output->atom.size = (uint32_t)(outputEvents.size() - sizeof(LV2_Atom));

    lilv_instance_run(instance, blockSize);

    NotifyMessages messages;
    if (output->atom.type != urids.atomSequence)
        return messages;
    LV2_ATOM_SEQUENCE_FOREACH(output, event)
    {
        if (event->body.type != urids.atomObject)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype == urids.stateChanged)
        {
            ++messages.stateChangedNotices;
            continue;
        }
        if (object->body.otype != urids.patchSet)
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, urids.patchProperty, &property, urids.patchValue, &value, 0);
        if (property == nullptr || value == nullptr || property->type != urids.atomUrid)
            continue;
        AnnouncedValue announced;
        announced.type = value->type;
        if (value->type == urids.atomFloat)
            announced.value = reinterpret_cast<const LV2_Atom_Float*>(value)->body;
        else if (value->type == urids.atomInt || value->type == urids.atomBool)
            announced.value = reinterpret_cast<const LV2_Atom_Int*>(value)->body;
        else if (value->type == urids.atomDouble)
            announced.value = reinterpret_cast<const LV2_Atom_Double*>(value)->body;
        messages.values[host.unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body)] = announced;
    }
    return messages;
}

LilvState* HostedInstance::saveState()
{
    return lilv_state_new_from_instance(plugin, instance, host.mapFeature(), nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, 0, features.data());
}

void HostedInstance::restoreState(const LilvState* state)
{
    lilv_state_restore(state, instance, nullptr, nullptr, 0, features.data());
}
