/*
 * A bounded queue that carries parameter events from non-audio threads into the host's output
 * list. Producers take a spin lock and reserve one slot from the AbstractFifo. sendTo() reads
 * every ready slot in order and turns each one into a CLAP event at time 0 through sendOne().
 */
#include "ClapParameterOutbox.h"

namespace vyrclap
{
bool ClapParameterOutbox::push (Kind kind, clap_id id, double value) noexcept
{
    // The lock only serialises producers, because AbstractFifo allows one writer and one reader;
    // the reader never takes it.
    const juce::SpinLock::ScopedLockType lock (producerLock);
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        jassertfalse;  // the host has not processed or flushed for a long while
        return false;
    }

    // A one-item write lands in whichever of the fifo's two blocks is non-empty.
    items[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { kind, id, value };
    return true;
}

void ClapParameterOutbox::sendTo (const clap_output_events_t& out) noexcept
{
    // The slots are released when the scope ends, whatever try_push returned.
    const auto scope = fifo.read (fifo.getNumReady());
    scope.forEach ([this, &out] (int index)
    {
        const auto& item = items[(size_t) index];
        sendOne (out, item.kind, item.id, item.value, 0);
    });
}

bool ClapParameterOutbox::sendOne (const clap_output_events_t& out, Kind kind, clap_id id, double value, uint32_t time) noexcept
{
    if (out.try_push == nullptr)
        return false;

    if (kind == Kind::value)
    {
        clap_event_param_value_t event {};
        event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = id;
        // A value of -1 in these fields means the change applies to every note, port, channel and
        // key.
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        return out.try_push (&out, &event.header);
    }

    clap_event_param_gesture_t event {};
    // The enum values equal the CLAP event types, so the kind converts directly into the header's
    // type.
    event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, (uint16_t) kind, 0 };
    event.param_id = id;
    return out.try_push (&out, &event.header);
}
}
