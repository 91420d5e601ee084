#pragma once

#include "PresetData.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

/** "favorite.txt" in the presets directory: which preset files carry a star.

    One line per star: "/" and the file's path relative to the presets directory, with a backslash
    written "\\", a carriage return "\r" and a line feed "\n", so that any name a folder can hold
    takes one line and matches exactly that file (letter case included). Earlier versions wrote the
    favourite key instead (soundbank, first tag and name joined by spaces); such a line still stars
    the files whose key it is exactly, until one of their stars changes, when it is replaced by
    path lines. Lines are separated by CR LF; lines this catalogue does not know stay as they are,
    as another instance may know them.

    A change re-reads the file under the favourites lock ("favorite.txt.lock") and touches only
    the lines it names, so stars other instances set meanwhile stay. Nothing writes the file
    without that lock: while another process holds it, changes stay pending, in order, for the next
    attempt, and a catalogue that closes meanwhile leaves them in a pending file of their own. A
    file that cannot be read whole (over maxFileBytes, a pipe or device, unreadable) is
    never rewritten from a part of it: the changes are refused with the reason.

    Message thread only.
*/
class FavouritesFile
{
public:
    /** fileName: "favorite.txt", in presetsDirectory. */
    FavouritesFile (const juce::File& presetsDirectory, const juce::String& fileName);

    /** The lines of a reading, as UTF-8 bytes in the files they came from: some hundred thousand
        stars are read, merged and looked up without a string or a copy of their own each. Each
        look-up, removal and addition takes constant time. Lines keep their order; none is empty
        or repeated. Moved, never copied: the lines lie in the bytes it keeps. */
    class Lines
    {
    public:
        Lines() = default;
        Lines (Lines&&) = default;
        Lines& operator= (Lines&&) = default;

        /** Keeps a file's bytes as long as the lines, decoded as every document is (DocumentText),
            and returns them as UTF-8: lines within them are added without a copy (addKept). */
        [[nodiscard]] std::string_view keep (juce::MemoryBlock fileBytes);
        /** Adds each line of text (from keep), whatever ends it (CR, LF or both). */
        void addLinesOf (std::string_view text);
        /** Appends line (copied) unless it is empty or already there. */
        void add (std::string_view line);
        /** add for a line that lies in bytes from keep: not copied. */
        void addKept (std::string_view line);
        /** Removes line; true when it was there. */
        bool remove (std::string_view line);
        [[nodiscard]] bool contains (std::string_view line) const;
        /** Fetches the place of line in the table into the cache, for a look-up some lines later. */
        void prefetch (std::string_view line) const noexcept;
        /** Room for count more lines at once: growing the table line by line would place every line again. */
        void reserve (size_t count);
        /** The lines as UTF-8, separated by CR LF. */
        [[nodiscard]] std::string joined() const;

    private:
        /** A line as added, in order; a line added again after its removal gets a new entry. */
        struct Entry
        {
            std::string_view line;
            bool present = true;
        };

        /** An entry's index + 1 (0: an empty slot) and the upper half of its line's hash, which
            rules out most other lines without a look at their bytes. */
        struct Slot
        {
            juce::uint32 entry = 0;
            juce::uint32 check = 0;
        };

        [[nodiscard]] static size_t hashOf (std::string_view line) noexcept;
        /** Room in the table for count more lines, which stays at most half full. */
        void makeRoom (size_t count);
        /** The slot that holds line, or the empty one where it would go. */
        [[nodiscard]] size_t find (std::string_view line, size_t hash) const noexcept;
        /** Adds line, whose slot (from find) is slot, or puts its removed entry back at the end. */
        void place (Slot& slot, std::string_view line, size_t hash);

        /** The bytes the lines lie in; moving a block leaves its bytes where they are. */
        std::deque<juce::MemoryBlock> texts;
        std::vector<Entry> entries;
        /** Every line ever added, open addressed with linear probing and at most half full: a
            look-up costs about one cache miss, where a table of nodes costs several and an
            allocation per line. A power of two long. */
        std::vector<Slot> slots;
        size_t usedSlots = 0;
    };

    /** The stars of a reading, matched against a record in constant time. */
    class Stars
    {
    public:
        [[nodiscard]] bool isStarred (const PresetData& record) const;

    private:
        friend class FavouritesFile;
        juce::File presetsDirectory;
        Lines lines;
    };

    struct Reading
    {
        Stars stars;
        /** Failed when the file exists but was not read whole; the stars are then empty. */
        juce::Result problem = juce::Result::ok();
    };

    /** The file as it is now, with the changes still pending applied; a missing file has no
        stars and no problem. */
    [[nodiscard]] Reading read() const;

    /** The line that stars record's file in the favourites file of presetsDirectory. */
    [[nodiscard]] static juce::String lineFor (const juce::File& presetsDirectory, const PresetData& record);

    /** Stars or unstars record's file; its older key line goes either way. */
    void setStar (const PresetData& record, bool starred);

    /** Carries record's star, when it has one in the file, over to the same file after a rename or
        a metadata edit (the older key line holds the soundbank, first tag and name). */
    void moveStar (const PresetData& before, const PresetData& after);

    /** Writes the changes made since the last write, waiting up to lockTimeoutMs for the lock. Ok
        when written or still pending (hasPendingChanges); failed, with the changes dropped, when
        the file cannot be read whole or replaced. */
    juce::Result writePendingChanges (int lockTimeoutMs);

    [[nodiscard]] bool hasPendingChanges() const noexcept { return ! pending.empty(); }

    /** For a catalogue that closes while another process keeps the lock: keeps the pending
        changes in a file of their own beside the favourites file ("favorite.txt.pending-..."),
        which every reading applies and the next write under the lock merges and removes. */
    void leavePendingChanges();

    /** The biggest favourites file read: some hundred thousand stars. */
    static constexpr size_t maxFileBytes = 16 * 1024 * 1024;

private:
    /** Removes every line of remove; adds add when it is not empty and, with onlyIfRemoved, when
        a line was removed. */
    struct Change
    {
        juce::StringArray remove;
        juce::String add;
        bool onlyIfRemoved = false;
    };

    /** Applies change to lines. */
    static void apply (Lines& lines, const Change& change);

    /** The file's lines, or the reason it cannot be read whole. */
    [[nodiscard]] juce::Result readLines (Lines& lines) const;
    /** Applies the changes of the pending files closed catalogues left, oldest first; returns the files. */
    [[nodiscard]] juce::Array<juce::File> applyPendingFiles (Lines& lines) const;

    const juce::File presetsDirectory;
    const juce::File file;
    std::vector<Change> pending;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavouritesFile)
};
