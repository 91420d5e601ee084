#pragma once

#include "presets/PresetData.h"

#include <juce_data_structures/juce_data_structures.h>

class VyrCore;

/** One step of the undo history that sets the program's name, file and metadata as they were
    before a preset load (undo) or after it (perform). It joins the load's parameter changes in
    one transaction, so undoing the load also names what is loaded again. Message thread. */
class ProgramIdentityAction final : public juce::UndoableAction
{
public:
    /** What names the current program. */
    struct Identity
    {
        juce::String name;
        juce::String path;
        PresetData metadata;
    };

    /** core must outlive the action (the processor owns the undo history that holds it). */
    ProgramIdentityAction (VyrCore& core, Identity before, Identity after);

    /** The program's identity now. */
    [[nodiscard]] static Identity currentOf (VyrCore& core);

    bool perform() override;
    bool undo() override;

private:
    void apply (const Identity& identity);

    VyrCore& core;
    const Identity before, after;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramIdentityAction)
};
