#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** The settings file's text ("PROPERTIES" root, one "VALUE" element per key, as the framework's
    properties file stores it), read and written in time linear in the number of keys.

    The reader decodes the bytes as the preset reader does (UTF-8, else Windows-1252), so a value
    an older editor saved in Latin-1 keeps its characters. A file that does not parse as a whole
    (cut short by a crash or a full disk, damaged on disk) still gives every entry that can be read
    on its own, up to maxSalvagedEntries.
*/
class SettingsFileText
{
public:
    /** Keys ignoring case, as the settings compare them; the first spelling read wins. */
    struct CaseInsensitiveLess
    {
        bool operator() (const juce::String& a, const juce::String& b) const { return a.compareIgnoreCase (b) < 0; }
    };

    using Values = std::map<juce::String, juce::String, CaseInsensitiveLess>;

    struct Contents
    {
        Values values;
        /** The file exists but is not a whole settings document: values holds what was salvaged. */
        bool damaged = false;
        /** The path holds (or links to) no regular file but a pipe, device, socket or folder,
            which is never read, moved or replaced. */
        bool special = false;
    };

    /** The file's entries; nothing (not damaged) when it does not exist or is special. */
    [[nodiscard]] static Contents read (const juce::File& file);

    /** The document for values, in the framework's format. */
    [[nodiscard]] static juce::String write (const juce::StringPairArray& values);

    /** Renames a damaged file to "<name>.damaged-<date and time>" beside it, so that the next write
        never destroys what the user may still recover from it; false when that fails. */
    static bool moveAside (const juce::File& file);

    /** The biggest settings file read; a few kB is usual. */
    static constexpr size_t maxFileBytes = 16 * 1024 * 1024;
    /** Entries of a damaged file read one by one at most; a file holds a few dozen keys. */
    static constexpr size_t maxSalvagedEntries = 10000;
};
