/*
 * Writes a whole file under a hidden name beside the target and only then gives it the target's
 * name, so a reader sees either the old bytes or the new ones. Both public entry points go through
 * write: replaceWithText replaces whatever is there, while copyToNewFile first loads the source
 * into memory and has write refuse an existing name again at the very last step.
 */
#include "AtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
juce::Result failure (const juce::File& target, const juce::String& reason)
{
    return juce::Result::fail ("Cannot write " + target.getFileName() + ": " + reason);
}
} // namespace

juce::Result AtomicFileWriter::replaceWithText (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating zero, which is left out: "abc" gives 4 and writes 3
    // bytes.
    return write (target, utf8.getAddress(), utf8.sizeInBytes() - 1, false);
}

juce::Result AtomicFileWriter::copyToNewFile (const juce::File& source, const juce::File& target)
{
    // Checked early so the source is not read for nothing; write checks again when the name is
    // finally taken.
    if (target.exists())
        return failure (target, "a file of that name exists.");

    juce::MemoryBlock bytes;

    if (! source.existsAsFile() || ! source.loadFileAsData (bytes))
        return juce::Result::fail ("Cannot read " + source.getFileName() + ".");

    return write (target, bytes.getData(), bytes.getSize(), true);
}

juce::Result AtomicFileWriter::write (const juce::File& target, const void* data, size_t size, bool noReplace)
{
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return failure (target, "its folder does not exist.");

    if (target.isDirectory())
        return failure (target, "a folder of that name exists.");

    const auto temporaryFile = folder.getNonexistentChildFile ("." + target.getFileName() + "-partial", ".tmp", false);
    // TemporaryFile deletes the hidden file when it goes out of scope, so every early return below
    // leaves no partial file behind.
    const juce::TemporaryFile temporary (target, temporaryFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (out.failedToOpen())
            return failure (target, out.getStatus().getErrorMessage());

        out.write (data, size);
        out.flush(); // syncs, so a full disk shows here rather than after the rename

        if (out.getStatus().failed() || out.getPosition() != (juce::int64) size)
            return failure (target, "the disk refused the data.");
    }

    // Checked after the stream has closed, from the size the file system itself reports.
    if (temporary.getFile().getSize() != (juce::int64) size)
        return failure (target, "the disk refused the data.");

    if (noReplace)
    {
        // A hard link fails when the name is taken, so a file that appeared meanwhile is never replaced.
        if (::link (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return juce::Result::ok(); // the temporary name goes with `temporary`

        if (errno == EEXIST)
            return failure (target, "a file of that name exists.");

        // File systems without hard links: check, then rename (a narrow race, but nothing else offers).
        if (errno != EPERM && errno != EOPNOTSUPP)
            return failure (target, std::strerror (errno));

        if (target.exists() || ! temporary.getFile().moveFileTo (target))
            return failure (target, "it cannot be created.");

        return juce::Result::ok();
    }

    // Renames the complete temporary file over the target; the old file is untouched if this
    // fails.
    if (! temporary.overwriteTargetFileWithTemporary())
        return failure (target, "it cannot be replaced.");

    return juce::Result::ok();
}
