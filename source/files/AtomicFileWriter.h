#pragma once

#include <juce_core/juce_core.h>

/** Writes files so that a crash, a full disk or another process saving the same file never leaves
    a half-written, mixed or missing file under the target's name: the bytes go to a new hidden
    temporary file beside the target, created exclusively under a unique name that carries its
    writer (TemporaryFileName: so it never meets another writer's, a leftover can be told from a
    save under way, and it never ends in the target's extension, so a scan for presets never lists
    it), and are renamed over the target only when complete. The target is never deleted first; on
    failure it keeps its bytes, the temporary file is removed and the system's reason is reported.

    A target that is a symbolic link is written through: the file it points to is replaced and the
    link stays. Only a regular file is ever replaced: a named pipe, device or socket (or a link to
    one) is refused with the reason and left as it is. A replaced file keeps its permission bits; a
    file the user made read-only is refused rather than replaced.
*/
class AtomicFileWriter
{
public:
    /** Replaces target's content with text as UTF-8 (no byte-order mark). */
    static juce::Result replaceWithText (const juce::File& target, const juce::String& text);

    /** Replaces target's content with size bytes at data. */
    static juce::Result replaceWithData (const juce::File& target, const void* data, size_t size);

    /** Writes text as UTF-8 to target, which must not exist yet; refuses rather than replace anything. */
    static juce::Result createWithText (const juce::File& target, const juce::String& text);

    /** Copies source (a regular file of at most maxBytes) to target, which must not exist yet;
        refuses rather than replace anything. */
    static juce::Result copyToNewFile (const juce::File& source, const juce::File& target, size_t maxBytes);

    /** Renames from to to in one step that fails on an existing to, so a file that appears
        meanwhile is never replaced: the system's no-replace rename, or where the file system has
        none, a hard link (which fails on a taken name as well) followed by removing from.
        0, or the system's error (EEXIST when to exists). */
    static int renameWithoutReplacing (const juce::File& from, const juce::File& to);

    /** Removes the entry name of the folder open as folderDescriptor when it is a temporary file of
        this writer, of this user, whose writer is provably gone (TemporaryFileName): what a save
        that was killed leaves behind. True when it was removed. */
    static bool removeIfAbandoned (int folderDescriptor, const char* name);

    /** removeIfAbandoned for every entry directly in folder. */
    static void removeAbandonedTemporaries (const juce::File& folder);

private:
    /** Writes bytes through a temporary file; with noReplace the final step fails if target exists. */
    static juce::Result write (const juce::File& target, const void* data, size_t size, bool noReplace);
};
