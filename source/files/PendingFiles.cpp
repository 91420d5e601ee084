/*
 * Names and orders the pending-change files kept beside a shared file. makeName appends the infix,
 * a 20-digit zero-padded nanosecond key from nextTimeKey, a dot and the process id. findInOrder
 * scans the folder for regular files with that prefix and reads each key back with parseTimeKey.
 * Names without such a key fall back to their modification time, and the result is sorted. The
 * fixed width keeps every key the same length.
 */
#include "PendingFiles.h"

#include "DocumentText.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const juce::String infix { ".pending-" };
// 20 digits hold any 64-bit value, so every padded key has the same width.
constexpr int timeDigits = 20;

/** Nanoseconds since 1970, later at each call in this process even when the clock steps back. */
juce::uint64 nextTimeKey()
{
    static std::atomic<juce::uint64> last { 0 };
    const auto now = (juce::uint64) std::chrono::duration_cast<std::chrono::nanoseconds> (
                         std::chrono::system_clock::now().time_since_epoch()).count();
    auto previous = last.load();
    juce::uint64 key = 0;

    // The key is the clock or one past the last key, whichever is later: a clock reading 1000
    // after a key of 1005 gives 1006. A failed exchange reloads previous and retries, so
    // concurrent callers never share a key.
    do
        key = std::max (now, previous + 1);
    while (! last.compare_exchange_weak (previous, key));

    return key;
}

/** The time key a name of makeName carries, after the infix: 20 digits, a dot, the process id. */
std::optional<juce::uint64> parseTimeKey (const juce::String& key)
{
    // Needs exactly 20 digits, a dot and at least one digit of process id. Anything else, such as
    // a random key, gives nothing.
    if (key.length() <= timeDigits + 1 || key[timeDigits] != '.' || ! key.substring (0, timeDigits).containsOnly ("0123456789")
        || ! key.substring (timeDigits + 1).containsOnly ("0123456789"))
        return {};

    return (juce::uint64) key.substring (0, timeDigits).getLargeIntValue();
}
} // namespace

juce::File PendingFiles::makeName (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + infix + juce::String (nextTimeKey()).paddedLeft ('0', timeDigits)
                                + "." + juce::String ((int) ::getpid()));
}

juce::Array<juce::File> PendingFiles::findInOrder (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    const auto prefix = (file.getFileName() + infix).toStdString();
    auto* stream = ::opendir (folder.getFullPathName().toRawUTF8());

    if (stream == nullptr)
        return {};

    struct Found
    {
        juce::uint64 order;
        juce::String name;
    };

    std::vector<Found> found;

    while (const auto* entry = ::readdir (stream))
    {
        // Names that do not start with the prefix, or are not strict UTF-8, are passed over before
        // any status call.
        if (std::strncmp (entry->d_name, prefix.c_str(), prefix.size()) != 0
            || ! DocumentText::isStrictUtf8 (reinterpret_cast<const juce::uint8*> (entry->d_name), std::strlen (entry->d_name)))
            continue;

        struct stat status {};

        // Links are not followed: only an entry that is itself a regular file counts.
        if (::fstatat (::dirfd (stream), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (status.st_mode))
            continue;

        const auto name = juce::String::fromUTF8 (entry->d_name);
        // Names without a valid key sort by modification time in nanoseconds, on the same scale as
        // the keys.
        const auto order = parseTimeKey (name.substring ((int) prefix.size()))
                               .value_or ((juce::uint64) status.st_mtim.tv_sec * 1000000000u + (juce::uint64) status.st_mtim.tv_nsec);
        found.push_back ({ order, name });
    }

    ::closedir (stream);

    // Ties (older names written within the file system's clock step) go by name, never by the
    // directory's order.
    std::sort (found.begin(), found.end(), [] (const Found& a, const Found& b)
               { return a.order != b.order ? a.order < b.order : a.name.compare (b.name) < 0; });

    juce::Array<juce::File> files;
    files.ensureStorageAllocated ((int) found.size());

    for (const auto& f : found)
        files.add (folder.getChildFile (f.name));

    return files;
}
