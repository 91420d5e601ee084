#pragma once

#include "AtomicString.h"

#include <atomic>

/** MIDI controller-to-parameter map and the MIDI-learn state.

    Slots and the learn target are replaced whole while other threads read them (audio thread while
    learning, the state reader, "midiclear"), hence AtomicString.
*/
class VyrMidiMap
{
public:
    static constexpr int numControllers = 128;

    virtual ~VyrMidiMap() = default;

    AtomicString parameterIds[numControllers]; ///< slot c: ID driven by controller c; empty = unmapped
    std::atomic<bool> learnEnabled { false };   ///< "midilearn" is on
    std::atomic<bool> lockEnabled { false };    ///< "midilock" is on: a loaded state keeps the map
    AtomicString learnTarget;                   ///< ID of the parameter changed last, other than "midilearn"
};
