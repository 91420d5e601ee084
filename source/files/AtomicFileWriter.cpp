#include "AtomicFileWriter.h"

#include "DocumentText.h"
#include "TemporaryFileName.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::Result failure (const juce::File& target, const juce::String& reason)
{
    return juce::Result::fail ("Cannot write " + target.getFileName() + ": " + reason);
}

juce::Result systemFailure (const juce::File& target, int error)
{
    return failure (target, juce::String (std::strerror (error)) + ".");
}

juce::String specialFileKind (mode_t mode)
{
    if (S_ISFIFO (mode)) return "a named pipe";
    if (S_ISCHR (mode))  return "a character device";
    if (S_ISBLK (mode))  return "a block device";
    if (S_ISSOCK (mode)) return "a socket";
    return "a special file";
}

/** The file a link points to, so that writing replaces that file and keeps the link; the path
    itself for anything else (a link to nowhere is replaced by a plain file, as before). */
juce::File fileBehindLinks (const juce::File& target)
{
    if (! target.isSymbolicLink())
        return target;

    if (char* resolved = ::realpath (target.getFullPathName().toRawUTF8(), nullptr))
    {
        const juce::File real { juce::String::fromUTF8 (resolved) };
        std::free (resolved);
        return real;
    }

    return target;
}

/** Creates a new hidden file in folder under a name that carries this process, exclusively, with
    the mode a new file gets; -1 with errno set when that fails. */
int createTemporary (const juce::File& folder, juce::String& path)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = folder.getChildFile (TemporaryFileName::make (TemporaryFileName::thisProcess())).getFullPathName();
        const auto descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }

    return -1;
}

bool writeAll (int descriptor, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto written = ::write (descriptor, bytes, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        bytes += written;
        size -= (size_t) written;
    }

    return true;
}
} // namespace

juce::Result AtomicFileWriter::replaceWithText (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return write (target, utf8.getAddress(), utf8.sizeInBytes() - 1, false);
}

juce::Result AtomicFileWriter::replaceWithData (const juce::File& target, const void* data, size_t size)
{
    return write (target, data, size, false);
}

juce::Result AtomicFileWriter::createWithText (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return write (target, utf8.getAddress(), utf8.sizeInBytes() - 1, true);
}

juce::Result AtomicFileWriter::copyToNewFile (const juce::File& source, const juce::File& target, size_t maxBytes)
{
    if (target.exists() || target.isSymbolicLink())
        return failure (target, "a file of that name exists.");

    const auto bytes = DocumentText::readRegularFile (source, maxBytes);

    if (! bytes.has_value())
        return juce::Result::fail ("Cannot read " + source.getFileName() + ".");

    return write (target, bytes->getData(), bytes->getSize(), true);
}

juce::Result AtomicFileWriter::write (const juce::File& requested, const void* data, size_t size, bool noReplace)
{
    const auto target = noReplace ? requested : fileBehindLinks (requested);
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return failure (requested, "its folder does not exist.");

    struct stat existing {};
    const auto replacing = ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0;

    if (replacing && S_ISDIR (existing.st_mode))
        return failure (requested, "a folder of that name exists.");

    // The rename would put a plain file where a pipe, device or socket was (through a link, the
    // system's own ones): the user linked it there for a reason, and it stays.
    if (replacing && ! S_ISREG (existing.st_mode))
        return failure (requested, (target == requested ? "it is " : "it links to " + target.getFullPathName() + ", ")
                                       + specialFileKind (existing.st_mode) + ", not a regular file; it is left as it is.");

    // The user made it read-only: their decision stands until they change it (even for root,
    // which access() lets write anything).
    if (replacing && ! noReplace
        && ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (target.getFullPathName().toRawUTF8(), W_OK) != 0))
        return failure (requested, "the file is read-only.");

    juce::String temporaryPath;
    const auto descriptor = createTemporary (folder, temporaryPath);

    if (descriptor < 0)
        return systemFailure (requested, errno);

    const auto temporary = temporaryPath.toRawUTF8();
    const auto abandon = [&] (int error)
    {
        ::unlink (temporary);
        return systemFailure (requested, error);
    };

    // fsync, so that a full disk shows here rather than after the rename.
    if (! writeAll (descriptor, data, size) || (replacing && ! noReplace && ::fchmod (descriptor, existing.st_mode & 07777) != 0)
        || ::fsync (descriptor) != 0)
    {
        const auto error = errno;
        ::close (descriptor);
        return abandon (error);
    }

    if (::close (descriptor) != 0)
        return abandon (errno);

    if (noReplace)
    {
        const auto error = renameWithoutReplacing (juce::File (temporaryPath), target);

        if (error == 0)
            return juce::Result::ok();

        ::unlink (temporary);
        return error == EEXIST ? failure (requested, "a file of that name exists.") : systemFailure (requested, error);
    }

    if (::rename (temporary, target.getFullPathName().toRawUTF8()) != 0)
        return abandon (errno);

    return juce::Result::ok();
}

int AtomicFileWriter::renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName().toRawUTF8();
    const auto destination = to.getFullPathName().toRawUTF8();

    if (::renameat2 (AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE) == 0)
        return 0;

    if (errno != EINVAL && errno != ENOSYS)
        return errno;

    if (::link (source, destination) != 0)
        return errno;

    if (::unlink (source) == 0)
        return 0;

    // Two names would leave the file both moved and not: take the new one back.
    const auto error = errno;
    ::unlink (destination);
    return error;
}

bool AtomicFileWriter::removeIfAbandoned (int folderDescriptor, const char* name)
{
    const auto writer = TemporaryFileName::parse (name);

    // A save under way keeps its file however long its disk takes; a link or another user's file
    // is none of ours.
    if (! writer.has_value() || ! TemporaryFileName::isGone (*writer))
        return false;

    struct stat status {};

    if (::fstatat (folderDescriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (status.st_mode)
        || status.st_uid != ::geteuid())
        return false;

    return ::unlinkat (folderDescriptor, name, 0) == 0;
}

void AtomicFileWriter::removeAbandonedTemporaries (const juce::File& folder)
{
    auto* stream = ::opendir (folder.getFullPathName().toRawUTF8());

    if (stream == nullptr)
        return;

    while (const auto* entry = ::readdir (stream))
        removeIfAbandoned (::dirfd (stream), entry->d_name);

    ::closedir (stream);
}
