#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The names of the temporary files AtomicFileWriter writes before renaming them into place.

    A name is hidden, random and carries its writer: the machine, the boot, the process id
    namespace, the process id and the process's start time. So a temporary file a killed save left
    can be told from one a save is still writing, however long that save takes: it is abandoned
    only when its writer is provably gone, that is when the machine has started again since, or
    when its process id no longer names the process that wrote it. Anything that cannot be proven
    (another machine sharing the folder, another container, a name without a writer as older
    versions made them) counts as alive.
*/
class TemporaryFileName
{
public:
    /** Who writes a temporary file. */
    struct Writer
    {
        /** 16 lower-case hex digits of the machine id and of the boot id; "0..." when unknown. */
        juce::String machine, boot;
        /** The process id namespace's inode number. */
        juce::uint64 pidNamespace = 0;
        int pid = 0;
        /** When the process started, in clock ticks after boot. */
        juce::uint64 startTicks = 0;
    };

    /** This process, read once. */
    [[nodiscard]] static const Writer& thisProcess();

    /** A new name for a temporary file of writer: ".vyr-" and six random letters or digits, then
        the writer's fields, separated by dots. Never ends in a preset extension. */
    [[nodiscard]] static juce::String make (const Writer& writer);

    /** The writer a name carries, or nothing when it is not a name make gives. */
    [[nodiscard]] static std::optional<Writer> parse (const char* name);

    /** The writer is provably gone, so its temporary files are abandoned. */
    [[nodiscard]] static bool isGone (const Writer& writer);
};
