#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <deque>
#include <utility>
#include <vector>

/** One interface of an object on the caller's stack: reference counting is not used. */
template <typename Interface>
class Vst3StackObject : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        QUERY_INTERFACE (iid, object, Steinberg::FUnknown::iid, Interface)
        QUERY_INTERFACE (iid, object, Interface::iid, Interface)
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

/** Parameter changes as a host hands them to a VST3 process call (input) or collects them from it
    (output). */
class Vst3ParameterChanges final : public Vst3StackObject<Steinberg::Vst::IParameterChanges>
{
public:
    class Queue final : public Vst3StackObject<Steinberg::Vst::IParamValueQueue>
    {
    public:
        explicit Queue (Steinberg::Vst::ParamID idIn) : id (idIn) {}

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }

        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value) override
        {
            if (index < 0 || index >= getPointCount())
                return Steinberg::kResultFalse;
            offset = points[(size_t) index].first;
            value = points[(size_t) index].second;
            return Steinberg::kResultTrue;
        }

        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override
        {
            index = getPointCount();
            points.emplace_back (offset, value);
            return Steinberg::kResultTrue;
        }

        std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;

    private:
        Steinberg::Vst::ParamID id;
    };

    /** One point at the start of the block. */
    void add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value)
    {
        Steinberg::int32 index = 0;
        addParameterData (id, index)->addPoint (0, value, index);
    }

    /** The last value given for id, or -1 when there is none. */
    [[nodiscard]] Steinberg::Vst::ParamValue lastValueOf (Steinberg::Vst::ParamID id)
    {
        for (auto& q : queues)
            if (q.getParameterId() == id && ! q.points.empty())
                return q.points.back().second;
        return -1.0;
    }

    void clear() { queues.clear(); }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[(size_t) index] : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].getParameterId() == id)
            {
                index = (Steinberg::int32) i;
                return &queues[i];
            }

        index = getParameterCount();
        return &queues.emplace_back (id);
    }

private:
    std::deque<Queue> queues; ///< a deque, so that a queue handed out stays where it is
};
