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

/** Calls use with the start and end of each non-empty line of text, whatever ends it (CR, LF or
    both), in one pass. */
template <typename Use>
void forEachLine (const juce::String& text, Use&& use)
{
    auto start = text.getCharPointer();

    for (auto end = start;; ++end)
    {
        const auto c = *end;

        if (c == 0 || c == '\r' || c == '\n')
        {
            if (end != start)
                use (start, end);

            if (c == 0)
                break;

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
size_t FavouritesFile::LineHash::operator() (const juce::String& line) const
{
    return std::hash<std::string_view>() (bytesOf (line));
}

bool FavouritesFile::SameLine::operator() (const juce::String& a, const juce::String& b) const noexcept
{
    return bytesOf (a) == bytesOf (b);
}

void FavouritesFile::Lines::add (const juce::String& line)
{
    if (line.isNotEmpty() && index.emplace (line, order.size()).second)
        order.push_back (line);
}

bool FavouritesFile::Lines::remove (const juce::String& line)
{
    const auto found = index.find (line);

    if (found == index.end())
        return false;

    // Left as a gap: moving the lines after it would cost a pass over the file per change.
    order[found->second] = {};
    index.erase (found);
    return true;
}

void FavouritesFile::Lines::apply (const Change& change)
{
    auto removed = false;

    for (const auto& line : change.remove)
        removed = remove (line) || removed;

    if (change.add.isNotEmpty() && (removed || ! change.onlyIfRemoved))
        add (change.add);
}

void FavouritesFile::Lines::addText (const juce::String& text)
{
    // Into a table sized for all the lines: growing it would hash every line again.
    const auto* bytes = text.toRawUTF8();
    const auto* last = bytes + text.getNumBytesAsUTF8();
    const auto lineEnds = (size_t) std::max (std::count (bytes, last, '\n'), std::count (bytes, last, '\r'));
    index.reserve (index.size() + lineEnds + 1);
    order.reserve (order.size() + lineEnds + 1);

    forEachLine (text, [this] (auto start, auto end) { add (juce::String (start, end)); });
}

juce::String FavouritesFile::Lines::joined() const
{
    juce::MemoryOutputStream out;
    auto first = true;

    for (const auto& line : order)
    {
        if (line.isEmpty())
            continue;

        if (! first)
            out << "\r\n";

        out << line;
        first = false;
    }

    return out.toUTF8();
}

//==============================================================================
FavouritesFile::FavouritesFile (const juce::File& directory, const juce::String& fileName)
    : presetsDirectory (directory), file (directory.getChildFile (fileName))
{
}

//==============================================================================
bool FavouritesFile::Stars::isStarred (const PresetData& record) const
{
    if (lines.empty())
        return false;

    const auto olderKey = olderKeyOf (record);
    return lines.count (lineFor (presetsDirectory, record)) > 0 || (olderKey.isNotEmpty() && lines.count (olderKey) > 0);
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
            lines.apply (change);
    }

    reading.stars.lines = std::move (lines.index);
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
        lines.apply (change);

    const auto text = lines.joined();

    // A file over the cap could no longer be read, and every star would show off.
    if (text.getNumBytesAsUTF8() > maxFileBytes)
        return juce::Result::fail (file.getFileName() + " has no room for more stars (" + juce::String ((int) (maxFileBytes >> 20))
                                   + " MiB): take some stars off first.");

    const auto written = AtomicFileWriter::replaceWithText (file, text);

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
        const auto bytes = DocumentText::readRegularFile (pendingFile, maxFileBytes);

        if (! bytes.has_value())
            continue;

        // Applied as read: a change's lines to remove come before its line to add, and each
        // change ends with ".".
        auto removed = false;
        juce::String add;
        auto onlyIfRemoved = false;

        forEachLine (DocumentText::decode (static_cast<const juce::uint8*> (bytes->getData()), bytes->getSize()), [&] (auto start, auto end)
        {
            const auto kind = *start;
            const juce::String line (start + 1, end);

            if (kind == '.' && line.isEmpty())
            {
                if (add.isNotEmpty() && (removed || ! onlyIfRemoved))
                    lines.add (add);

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

    lines.addText (DocumentText::decode (static_cast<const juce::uint8*> (bytes->getData()), bytes->getSize()));
    return juce::Result::ok();
}
