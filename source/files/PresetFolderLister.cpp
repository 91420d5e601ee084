#include "PresetFolderLister.h"

#include "AtomicFileWriter.h"
#include "DocumentText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** The bytes as text a user can match to the file: printable ASCII as is, everything else \xNN. */
juce::String escapedName (const char* name)
{
    juce::String text;

    for (auto* byte = reinterpret_cast<const juce::uint8*> (name); *byte != 0; ++byte)
        text << (*byte >= 0x20 && *byte < 0x7f ? juce::String::charToString ((juce::juce_wchar) *byte)
                                               : "\\x" + juce::String::toHexString ((int) *byte).paddedLeft ('0', 2).toUpperCase());

    return text;
}
} // namespace

PresetFolderLister::PresetFolderLister (juce::String presetExtension)
    : extension ("." + presetExtension)
{
}

//==============================================================================
PresetFolderLister::Folder PresetFolderLister::listFolder (const juce::File& folder, Contents contents)
{
    Folder result;
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return result;

    struct stat status {};

    if (::fstat (descriptor, &status) != 0 || ! listedFolders.emplace (status.st_dev, status.st_ino).second)
    {
        ::close (descriptor);
        return result;
    }

    // From here the stream owns the descriptor.
    auto* stream = ::fdopendir (descriptor);

    if (stream == nullptr)
    {
        ::close (descriptor);
        return result;
    }

    const auto prefix = juce::File::addTrailingSeparator (folder.getFullPathName());
    // Asked only when a folder holds a name like a temporary file's.
    std::optional<bool> cleansHere;

    while (const auto* entry = ::readdir (stream))
    {
        const auto* name = entry->d_name;

        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;

        ++result.entriesRead;

        const auto hidden = name[0] == '.';

        // Every walk passes the folders saves write into: what a killed save left goes here.
        if (hidden && ! cleansHere.has_value() && std::strncmp (name, ".vyr-", 5) == 0)
            cleansHere = removesLeftoversIn (folder);

        if (hidden && cleansHere.value_or (false) && AtomicFileWriter::removeIfAbandoned (::dirfd (stream), name))
            continue;

        if (contents == Contents::foldersOnly && entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;

        if (! DocumentText::isStrictUtf8 (reinterpret_cast<const juce::uint8*> (name), std::strlen (name)))
        {
            skippedNames.add (prefix + escapedName (name));
            continue;
        }

        // The entry's own type spares a status call per file in large folders; only links (followed
        // here, a dangling one fails and is left out) and untyped entries need one.
        auto mode = DTTOIF (entry->d_type);

        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat target {};

            if (::fstatat (::dirfd (stream), name, &target, 0) != 0)
                continue;

            mode = target.st_mode;
        }

        if (! S_ISDIR (mode) && ! (contents == Contents::foldersAndPresets && ! hidden && S_ISREG (mode)))
            continue;

        const auto text = juce::String::fromUTF8 (name);

        if (S_ISDIR (mode))
            (hidden ? result.hiddenSubFolders : result.subFolders).add (juce::File (prefix + text));
        else if (isPresetName (text))
            result.presetFiles.add (juce::File (prefix + text));
    }

    ::closedir (stream);
    return result;
}

void PresetFolderLister::removeLeftoversBelow (const juce::File& folder)
{
    if (char* resolved = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr))
    {
        leftoversRoot = juce::File::addTrailingSeparator (juce::String::fromUTF8 (resolved));
        std::free (resolved);
    }
}

bool PresetFolderLister::removesLeftoversIn (const juce::File& folder) const
{
    if (leftoversRoot.isEmpty())
        return false;

    char* resolved = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr);

    if (resolved == nullptr)
        return false;

    const auto real = juce::File::addTrailingSeparator (juce::String::fromUTF8 (resolved));
    std::free (resolved);
    return real.startsWith (leftoversRoot);
}

juce::Array<juce::File> PresetFolderLister::listTree (const juce::File& folder)
{
    juce::Array<juce::File> files;
    std::deque<juce::File> pending { folder };
    removeLeftoversBelow (folder);

    // Breadth first, so a folder is listed under its shortest path rather than through a link.
    while (! pending.empty())
    {
        auto listed = listFolder (pending.front());
        pending.pop_front();
        files.addArray (listed.presetFiles);
        pending.insert (pending.end(), listed.subFolders.begin(), listed.subFolders.end());
    }

    return files;
}

bool PresetFolderLister::isPresetName (const juce::String& name) const
{
    return ! name.startsWithChar ('.') && name.length() > extension.length() && name.endsWithIgnoreCase (extension);
}

bool PresetFolderLister::precedes (const juce::File& a, const juce::File& b)
{
    // The natural comparison ignores case, so "a.vyreq" and "A.vyreq" would tie and their order
    // would follow the directory listing; stepping from one of them could then never reach the other.
    const auto natural = a.getFullPathName().compareNatural (b.getFullPathName());
    return natural != 0 ? natural < 0 : a.getFullPathName().compare (b.getFullPathName()) < 0;
}

void PresetFolderLister::sortByPath (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), precedes);
}
