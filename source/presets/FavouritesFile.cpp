#include "FavouritesFile.h"

#include "files/AtomicFileWriter.h"
#include "files/DocumentText.h"
#include "files/PendingFiles.h"
#include "files/SettingsFileLock.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <sys/stat.h>

namespace
{
/** path with the characters that would end or change a line written as escapes. */
juce::String escapedPath (const juce::String& path)
{
    juce::MemoryOutputStream out;

    for (const auto c : path)
    {
        switch (c)
        {
            case '\\': out << "\\\\"; break;
            case '\r': out << "\\r"; break;
            case '\n': out << "\\n"; break;
            default:   out.appendUTF8Char (c);
        }
    }

    return out.toUTF8();
}

/** Calls use with each non-empty line of the UTF-8 bytes, whatever ends it (CR, LF or both), in
    one pass; line ends are single bytes in UTF-8. */
template <typename Use>
void forEachLine (std::string_view bytes, Use&& use)
{
    size_t start = 0;

    for (size_t end = 0; end <= bytes.size(); ++end)
    {
        if (end == bytes.size() || bytes[end] == '\r' || bytes[end] == '\n')
        {
            if (end != start)
                use (bytes.substr (start, end - start));

            start = end + 1;
        }
    }
}

std::string_view bytesOf (const juce::String& text) noexcept
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** The key an earlier version wrote for record, or nothing when it starts like a path line: such a
    key could be the line of another file, which a star or its removal must never touch. */
juce::String olderKeyOf (const PresetData& record)
{
    const auto key = record.getUniqueString();
    return key.startsWithChar ('/') ? juce::String() : key;
}
} // namespace

//==============================================================================
size_t FavouritesFile::Lines::Hash::operator() (std::string_view line) const
{
    return std::hash<std::string_view>() (line);
}

std::string_view FavouritesFile::Lines::keep (juce::MemoryBlock fileBytes)
{
    const auto& kept = texts.emplace_back (DocumentText::decodeToUtf8 (std::move (fileBytes)));
    return { static_cast<const char*> (kept.getData()), kept.getSize() };
}

void FavouritesFile::Lines::addLinesOf (std::string_view text)
{
    const auto lineEnds = (size_t) std::max (std::count (text.begin(), text.end(), '\n'), std::count (text.begin(), text.end(), '\r'));
    reserve (lineEnds + 1);
    forEachLine (text, [this] (std::string_view line) { addKept (line); });
}

void FavouritesFile::Lines::add (std::string_view line)
{
    // Copied only when new: a line that was ever here, removed or not, still lies in its bytes.
    if (const auto found = index.find (line); found != index.end())
    {
        line = found->first;
    }
    else if (! line.empty())
    {
        const auto& kept = texts.emplace_back (line.data(), line.size());
        line = { static_cast<const char*> (kept.getData()), kept.getSize() };
    }

    addKept (line);
}

void FavouritesFile::Lines::addKept (std::string_view line)
{
    if (line.empty())
        return;

    if (const auto [entry, added] = index.emplace (line, order.size()); added || entry->second == removed)
    {
        entry->second = order.size();
        order.push_back (entry->first);
    }
}

bool FavouritesFile::Lines::remove (std::string_view line)
{
    const auto found = index.find (line);

    if (found == index.end() || found->second == removed)
        return false;

    order[found->second] = {};
    found->second = removed;
    return true;
}

bool FavouritesFile::Lines::contains (std::string_view line) const
{
    const auto found = index.find (line);
    return found != index.end() && found->second != removed;
}

void FavouritesFile::Lines::reserve (size_t count)
{
    // Half-full buckets: a look-up then mostly meets no other line's entry, each of which costs
    // a cache miss at these sizes.
    index.max_load_factor (0.5f);
    index.reserve (index.size() + count);
    order.reserve (order.size() + count);
}

std::string FavouritesFile::Lines::joined() const
{
    size_t size = 0;

    for (const auto& line : order)
        size += line.size() + 2;

    std::string text;
    text.reserve (size);

    for (const auto& line : order)
    {
        if (line.empty())
            continue;

        if (! text.empty())
            text += "\r\n";

        text += line;
    }

    return text;
}

void FavouritesFile::apply (Lines& lines, const Change& change)
{
    auto removed = false;

    for (const auto& line : change.remove)
        removed = lines.remove (bytesOf (line)) || removed;

    if (change.add.isNotEmpty() && (removed || ! change.onlyIfRemoved))
        lines.add (bytesOf (change.add));
}

//==============================================================================
FavouritesFile::FavouritesFile (const juce::File& directory, const juce::String& fileName)
    : presetsDirectory (directory), file (directory.getChildFile (fileName))
{
}

//==============================================================================
bool FavouritesFile::Stars::isStarred (const PresetData& record) const
{
    const auto olderKey = olderKeyOf (record);
    return lines.contains (bytesOf (lineFor (presetsDirectory, record))) || (olderKey.isNotEmpty() && lines.contains (bytesOf (olderKey)));
}

FavouritesFile::Reading FavouritesFile::read() const
{
    Reading reading;
    reading.stars.presetsDirectory = presetsDirectory;
    Lines lines;
    reading.problem = readLines (lines);

    // What is still waiting for the lock shows as it will be written.
    if (reading.problem.wasOk())
    {
        [[maybe_unused]] const auto pendingFiles = applyPendingFiles (lines);

        for (const auto& change : pending)
            apply (lines, change);
    }

    reading.stars.lines = std::move (lines);
    return reading;
}

juce::String FavouritesFile::lineFor (const juce::File& directory, const PresetData& record)
{
    // By prefix: the scan lists every file under the directory's own path.
    const auto prefix = juce::File::addTrailingSeparator (directory.getFullPathName());
    const auto relative = record.filePath.startsWith (prefix) ? record.filePath.substring (prefix.length())
                                                              : juce::File (record.filePath).getRelativePathFrom (directory);
    return "/" + escapedPath (relative);
}

//==============================================================================
void FavouritesFile::setStar (const PresetData& record, bool starred)
{
    const auto line = lineFor (presetsDirectory, record);
    pending.push_back ({ { line, olderKeyOf (record) }, starred ? line : juce::String(), false });
}

void FavouritesFile::moveStar (const PresetData& before, const PresetData& after)
{
    pending.push_back ({ { lineFor (presetsDirectory, before), olderKeyOf (before) }, lineFor (presetsDirectory, after), true });
}

juce::Result FavouritesFile::writePendingChanges (int lockTimeoutMs)
{
    if (pending.empty())
        return juce::Result::ok();

    const SettingsFileLock lock (file, lockTimeoutMs);

    // Another instance is writing, or has hung: the changes wait for the next attempt.
    if (lock.isHeldElsewhere())
        return juce::Result::ok();

    const auto own = std::move (pending);
    pending.clear();

    if (! lock.isLocked())
        return juce::Result::fail ("Stars cannot be saved: " + file.getFileName() + ".lock cannot be made in the presets folder.");

    Lines lines;

    if (const auto read = readLines (lines); read.failed())
        return read;

    // What closed catalogues still owe the file goes first: it is older.
    const auto pendingFiles = applyPendingFiles (lines);

    for (const auto& change : own)
        apply (lines, change);

    const auto text = lines.joined();

    // A file over the cap could no longer be read, and every star would show off.
    if (text.size() > maxFileBytes)
        return juce::Result::fail (file.getFileName() + " has no room for more stars (" + juce::String ((int) (maxFileBytes >> 20))
                                   + " MiB): take some stars off first.");

    const auto written = AtomicFileWriter::replaceWithData (file, text.data(), text.size());

    if (written.wasOk())
        for (const auto& pendingFile : pendingFiles)
            pendingFile.deleteFile();

    return written;
}

void FavouritesFile::leavePendingChanges()
{
    if (pending.empty())
        return;

    // One line per part of a change ("-" a line to remove, "+" the line to add, "?" the line to
    // add only when one was removed), "." after each change. A line with a line break (an older
    // key of such a name) is in no file to remove.
    juce::StringArray text;

    for (const auto& change : pending)
    {
        for (const auto& line : change.remove)
            if (! line.containsAnyOf ("\r\n"))
                text.add ("-" + line);

        if (change.add.isNotEmpty())
            text.add ((change.onlyIfRemoved ? "?" : "+") + change.add);

        text.add (".");
    }

    pending.clear();

    // A name of its own, so it needs no lock; it appears whole or not at all.
    for (int attempt = 0; attempt < 10; ++attempt)
        if (AtomicFileWriter::createWithText (PendingFiles::makeName (file), text.joinIntoString ("\r\n")).wasOk())
            return;
}

juce::Array<juce::File> FavouritesFile::applyPendingFiles (Lines& lines) const
{
    const auto files = PendingFiles::findInOrder (file);

    for (const auto& pendingFile : files)
    {
        auto bytes = DocumentText::readRegularFile (pendingFile, maxFileBytes);

        if (! bytes.has_value())
            continue;

        // The lines it adds stay in its bytes.
        const auto text = lines.keep (std::move (*bytes));
        size_t adds = 0;
        forEachLine (text, [&adds] (std::string_view line) { adds += line.front() == '+' || line.front() == '?'; });
        lines.reserve (adds);

        // Applied as read: a change's lines to remove come before its line to add, and each
        // change ends with ".".
        auto removed = false, onlyIfRemoved = false;
        std::string_view add;

        forEachLine (text, [&] (std::string_view line)
        {
            const auto kind = line.front();
            line.remove_prefix (1);

            if (kind == '.' && line.empty())
            {
                if (! add.empty() && (removed || ! onlyIfRemoved))
                    lines.addKept (add);

                removed = false;
                add = {};
            }
            else if (kind == '-')
            {
                removed = lines.remove (line) || removed;
            }
            else if (kind == '+' || kind == '?')
            {
                add = line;
                onlyIfRemoved = kind == '?';
            }
        });
    }

    return files;
}

juce::Result FavouritesFile::readLines (Lines& lines) const
{
    struct stat status {};

    // Through links, as the writer goes; a link to nothing is no file yet.
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return errno == ENOENT ? juce::Result::ok() : juce::Result::fail (file.getFileName() + " cannot be read: stars are not saved.");

    if (! S_ISREG (status.st_mode))
        return juce::Result::fail (file.getFileName() + " is not a regular file: stars are shown off and not saved.");

    if ((juce::uint64) status.st_size > maxFileBytes)
        return juce::Result::fail (file.getFileName() + " is larger than " + juce::String ((int) (maxFileBytes >> 20))
                                   + " MiB: stars are shown off and not saved until it is moved away.");

    const auto bytes = DocumentText::readRegularFile (file, maxFileBytes);

    if (! bytes.has_value())
        return juce::Result::fail (file.getFileName() + " cannot be read whole: stars are shown off and not saved.");

    lines.addLinesOf (lines.keep (std::move (*bytes)));
    return juce::Result::ok();
}
