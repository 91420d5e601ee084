#pragma once

#include "ClapAbi.h"

#include <juce_core/juce_core.h>

#include <array>

namespace vyrclap
{
/** Parameter changes and gestures made by the plug-in itself, on their way to the host.

    Producers are the plug-in's non-audio threads (the editor, the message thread's timers); they
    serialise among themselves with a spin lock, which the audio thread never takes. The consumer
    is whoever talks to the host's output event list: process() on the audio thread, or a params
    flush on the main thread while the plug-in is inactive; the host never runs both at once. A full
    queue drops the change (the host then misses one automation point, nothing worse). */
class ClapParameterOutbox
{
public:
    enum class Kind : uint16_t
    {
        value = CLAP_EVENT_PARAM_VALUE,
        gestureBegin = CLAP_EVENT_PARAM_GESTURE_BEGIN,
        gestureEnd = CLAP_EVENT_PARAM_GESTURE_END,
    };

    ClapParameterOutbox() = default;

    /** [any but audio] Queues one event; false when the queue was full. */
    bool push (Kind kind, clap_id id, double value) noexcept;

    /** [consumer] Sends every queued event to the host at sample time 0, oldest first. */
    void sendTo (const clap_output_events_t& out) noexcept;

    /** [any] Builds the host record for one event; also used for changes made on the audio thread. */
    static bool sendOne (const clap_output_events_t& out, Kind kind, clap_id id, double value, uint32_t time) noexcept;

private:
    struct Item
    {
        Kind kind;
        clap_id id;
        double value;
    };

    static constexpr int capacity = 4096;

    juce::AbstractFifo fifo { capacity };
    std::array<Item, (size_t) capacity> items {};
    juce::SpinLock producerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapParameterOutbox)
};
}
