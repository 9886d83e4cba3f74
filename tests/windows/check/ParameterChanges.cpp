/*
 * Holds the parameter changes for one process call as a vector of per-parameter queues and hands
 * them out through the VST3 interfaces. set() asks addParameterData() for the parameter's queue,
 * found or newly made, and appends one point to it; readers go through getParameterData() and then
 * getPoint(). Queue pointers point into the vector, so use them before another queue is added or
 * the changes are cleared.
 */
#include "ParameterChanges.h"

using namespace Steinberg;

void ParameterChanges::set(Vst::ParamID id, Vst::ParamValue value, int32 sampleOffset)
{
    int32 index = 0;
    if (auto* queue = addParameterData(id, index))
        queue->addPoint(sampleOffset, value, index);
}

int32 PLUGIN_API ParameterChanges::getParameterCount()
{
    return static_cast<int32>(queues.size());
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    return &queues[static_cast<size_t>(index)];
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index)
{
    // Looking for the id first keeps one queue per parameter: setting the same id twice gives one
    // queue with two points.
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i].getParameterId() == id)
        {
            index = static_cast<int32>(i);
            return &queues[i];
        }
    }
    index = static_cast<int32>(queues.size());
    // Growing the vector may move the queues, so queue pointers from earlier calls must not be
    // kept across this.
    return &queues.emplace_back(id);
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID interfaceId, void** object)
{
    // No reference is added for the caller, because addRef() counts nothing here and the object's
    // owner alone decides its lifetime.
    if (FUnknownPrivate::iidEqual(interfaceId, Vst::IParameterChanges_iid) ||
        FUnknownPrivate::iidEqual(interfaceId, FUnknown_iid))
    {
        *object = static_cast<Vst::IParameterChanges*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

int32 PLUGIN_API ParameterChanges::Queue::getPointCount()
{
    return static_cast<int32>(points.size());
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;
    const auto& point = points[static_cast<size_t>(index)];
    sampleOffset = point.sampleOffset;
    value = point.value;
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points stay in the order of the calls and are not sorted by offset, so add them with rising
    // offsets.
    index = static_cast<int32>(points.size());
    points.push_back({sampleOffset, value});
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::queryInterface(const TUID interfaceId, void** object)
{
    if (FUnknownPrivate::iidEqual(interfaceId, Vst::IParamValueQueue_iid) ||
        FUnknownPrivate::iidEqual(interfaceId, FUnknown_iid))
    {
        *object = static_cast<Vst::IParamValueQueue*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}
