#pragma once

#include "PresetData.h"

#include <memory>

/** The current preset's metadata, shared between a host's state restore (on the host's thread),
    the state writer (any thread) and the preset user interface (message thread).

    A PresetData is a set of reference-counted strings; copying one while another thread assigns
    it can read freed text. Here every store publishes a new immutable record with one atomic
    exchange and every load takes its own reference first, so a reader always sees one whole
    record. Not for the audio thread: the shared_ptr atomics may lock internally.
*/
class SharedPresetData
{
public:
    SharedPresetData() = default;

    /** A copy of the record as last stored. */
    [[nodiscard]] PresetData load() const { return *std::atomic_load (&record); }

    /** Replaces the record as a whole. */
    void store (const PresetData& newRecord) { std::atomic_store (&record, std::make_shared<const PresetData> (newRecord)); }

private:
    std::shared_ptr<const PresetData> record = std::make_shared<const PresetData>();

    JUCE_DECLARE_NON_COPYABLE (SharedPresetData)
};
