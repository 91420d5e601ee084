#pragma once

#include <juce_core/juce_core.h>

/** The files of changes that instances leave beside a shared file (the settings file, the
    favourites file) when they close while another process holds its lock: "<name>.pending-<key>",
    merged into the file, oldest change first, by the next write under the lock.

    The key orders the changes as they were made, across processes and within one second: the
    time in nanoseconds, never the same twice in one process, then the process id. Pending files of
    older versions (a random key) go by their modification time. Only regular files count: a link
    or a special file of that name is the user's, never read, merged or removed.
*/
class PendingFiles
{
public:
    /** A new name for a pending file of file; a name made later sorts later. */
    [[nodiscard]] static juce::File makeName (const juce::File& file);

    /** The pending files beside file, in the order their changes were made. */
    [[nodiscard]] static juce::Array<juce::File> findInOrder (const juce::File& file);
};
