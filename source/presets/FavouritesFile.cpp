#include "FavouritesFile.h"

#include "files/AtomicFileWriter.h"
#include "files/DocumentText.h"
#include "files/PendingFiles.h"
#include "files/SettingsFileLock.h"

#include <algorithm>
#include <array>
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

/** The non-empty lines of UTF-8 bytes one after the other, whatever ends them (CR, LF or both);
    line ends are single bytes in UTF-8. */
class LineReader
{
public:
    explicit LineReader (std::string_view text) noexcept : rest (text) {}

    /** The next non-empty line; empty after the last. */
    [[nodiscard]] std::string_view next() noexcept
    {
        while (! rest.empty())
        {
            size_t end = 0;

            while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n')
                ++end;

            const auto line = rest.substr (0, end);
            rest.remove_prefix (std::min (end + 1, rest.size()));

            if (! line.empty())
                return line;
        }

        return {};
    }

private:
    std::string_view rest;
};

/** Calls use with each non-empty line of text in order, fetching meanwhile the place in lines of
    the line some lines ahead (less its first skip bytes): the table is larger than the caches at
    some hundred thousand lines, and its look-ups would otherwise wait for memory one by one. Each
    line is read once, when it is fetched, and waits in a ring until its turn. */
template <typename Use>
void forEachLine (std::string_view text, const FavouritesFile::Lines& lines, size_t skip, Use&& use)
{
    constexpr size_t linesAhead = 16;
    std::array<std::string_view, linesAhead + 1> waiting;
    LineReader reader (text);
    size_t read = 0;

    for (size_t used = 0;; ++used)
    {
        while (read <= used + linesAhead)
        {
            const auto line = reader.next();

            if (line.empty())
                break;

            lines.prefetch (line.substr (std::min (skip, line.size())));
            waiting[read++ % waiting.size()] = line;
        }

        if (used == read)
            return;

        use (waiting[used % waiting.size()]);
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
std::string_view FavouritesFile::Lines::keep (juce::MemoryBlock fileBytes)
{
    const auto& kept = texts.emplace_back (DocumentText::decodeToUtf8 (std::move (fileBytes)));
    return { static_cast<const char*> (kept.getData()), kept.getSize() };
}

void FavouritesFile::Lines::addLinesOf (std::string_view text)
{
    // Room for a line per line end, up to as many as a full file of short paths holds (16 bytes a
    // line), past which the table grows as lines come: a file of line ends alone, or of one line
    // again and again, would otherwise reserve room for millions of lines it never holds.
    constexpr size_t mostReserved = maxFileBytes / 16;
    const auto lineEnds = (size_t) std::max (std::count (text.begin(), text.end(), '\n'), std::count (text.begin(), text.end(), '\r'));
    reserve (std::min (lineEnds + 1, mostReserved));
    forEachLine (text, *this, 0, [this] (std::string_view line) { addKept (line); });
}

void FavouritesFile::Lines::add (std::string_view line)
{
    if (line.empty())
        return;

    makeRoom (1);
    const auto hash = hashOf (line);
    auto& slot = slots[find (line, hash)];

    // Copied only when new: a line that was ever here, removed or not, still lies in its bytes.
    if (slot.entry == 0)
    {
        const auto& kept = texts.emplace_back (line.data(), line.size());
        line = { static_cast<const char*> (kept.getData()), kept.getSize() };
    }

    place (slot, line, hash);
}

void FavouritesFile::Lines::addKept (std::string_view line)
{
    if (line.empty())
        return;

    makeRoom (1);
    const auto hash = hashOf (line);
    place (slots[find (line, hash)], line, hash);
}

bool FavouritesFile::Lines::remove (std::string_view line)
{
    if (slots.empty())
        return false;

    const auto& slot = slots[find (line, hashOf (line))];

    if (slot.entry == 0 || ! entries[slot.entry - 1].present)
        return false;

    entries[slot.entry - 1].present = false;
    return true;
}

bool FavouritesFile::Lines::contains (std::string_view line) const
{
    if (slots.empty())
        return false;

    const auto& slot = slots[find (line, hashOf (line))];
    return slot.entry != 0 && entries[slot.entry - 1].present;
}

void FavouritesFile::Lines::reserve (size_t count)
{
    entries.reserve (entries.size() + count);
    makeRoom (count);
}

void FavouritesFile::Lines::makeRoom (size_t count)
{
    const auto needed = (usedSlots + count) * 2;

    if (needed <= slots.size())
        return;

    auto size = std::max (slots.size() * 2, (size_t) 16);

    while (size < needed)
        size *= 2;

    const auto old = std::exchange (slots, std::vector<Slot> (size));

    for (const auto& slot : old)
        if (slot.entry != 0)
            slots[find (entries[slot.entry - 1].line, hashOf (entries[slot.entry - 1].line))] = slot;
}

void FavouritesFile::Lines::prefetch (std::string_view line) const noexcept
{
    if (! slots.empty() && ! line.empty())
        __builtin_prefetch (&slots[hashOf (line) & (slots.size() - 1)]);
}

size_t FavouritesFile::Lines::hashOf (std::string_view line) noexcept
{
    return std::hash<std::string_view>() (line);
}

size_t FavouritesFile::Lines::find (std::string_view line, size_t hash) const noexcept
{
    const auto mask = slots.size() - 1;
    const auto check = (juce::uint32) (hash >> 32);

    for (auto i = hash & mask;; i = (i + 1) & mask)
        if (const auto& slot = slots[i]; slot.entry == 0 || (slot.check == check && entries[slot.entry - 1].line == line))
            return i;
}

void FavouritesFile::Lines::place (Slot& slot, std::string_view line, size_t hash)
{
    if (slot.entry == 0)
        ++usedSlots;
    else if (entries[slot.entry - 1].present)
        return;
    else
        line = entries[slot.entry - 1].line;

    // Entries stay below 2^32: each takes a line of a file within maxFileBytes or a change.
    slot = { (juce::uint32) entries.size() + 1, (juce::uint32) (hash >> 32) };
    entries.push_back ({ line, true });
}

std::string FavouritesFile::Lines::joined() const
{
    size_t size = 0;

    for (const auto& entry : entries)
        size += entry.line.size() + 2;

    std::string text;
    text.reserve (size);

    for (const auto& entry : entries)
    {
        if (! entry.present)
            continue;

        if (! text.empty())
            text += "\r\n";

        text += entry.line;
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

        // Applied as read: a change's lines to remove come before its line to add, and each
        // change ends with ".".
        auto removed = false, onlyIfRemoved = false;
        std::string_view add;

        forEachLine (text, lines, 1, [&] (std::string_view line)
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
