#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <vector>

// The parameter changes a host hands to one process call: one queue per parameter, each holding the
// points set for that block. Owned by the host for the duration of the call, so not reference counted.
class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    // Sets `id` to `value` from `sampleOffset` on, in the next block.
    void set(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 sampleOffset = 0);
    void clear() { queues.clear(); }

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Queue : public Steinberg::Vst::IParamValueQueue
    {
    public:
        explicit Queue(Steinberg::Vst::ParamID parameterId) : id(parameterId) {}

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override;
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset,
                                               Steinberg::Vst::ParamValue value,
                                               Steinberg::int32& index) override;

        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId,
                                                     void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    private:
        struct Point
        {
            Steinberg::int32 sampleOffset;
            Steinberg::Vst::ParamValue value;
        };

        Steinberg::Vst::ParamID id;
        std::vector<Point> points;
    };

    std::vector<Queue> queues;
};
