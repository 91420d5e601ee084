#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <sys/types.h>
#include <utility>

/** Lists preset files and folders below the presets directory straight from the operating
    system, for every walk of that directory (default-preset search, stepping, menu, catalogue,
    factory install).

    The framework's directory iterator (as we build it) silently drops names that are not strict
    UTF-8, follows links into cycles and opens whatever it finds. This lister reports the names it
    cannot take (and skips them), lists each real folder once (by device and inode,
    whatever links lead there), and offers only regular files (links followed), so a FIFO or a
    device never reaches a reader. Hidden files (starting with '.') are left out: an interrupted
    atomic save leaves its temporary file hidden beside the target, and the lister removes such a
    file once it is abandoned (AtomicFileWriter::removeIfAbandoned), but only in the folders
    removeLeftoversBelow names. Hidden folders are given apart and not entered by listTree.

    One lister remembers the folders it has listed: use a fresh one for each walk.
*/
class PresetFolderLister
{
public:
    /** extension: the preset files' extension without its dot, matched in any letter case. */
    explicit PresetFolderLister (juce::String extension);

    /** One folder's entries, in the order the system lists them. */
    struct Folder
    {
        juce::Array<juce::File> presetFiles;
        juce::Array<juce::File> subFolders;
        /** Sub-folders whose names start with '.': walks do not enter them, the menu shows them. */
        juce::Array<juce::File> hiddenSubFolders;
        /** Entries of every kind the folder held: what listing it cost. */
        size_t entriesRead = 0;
    };

    /** What listFolder collects. */
    enum class Contents
    {
        foldersAndPresets,
        foldersOnly     ///< presetFiles stays empty, and files cost no status call
    };

    //==============================================================================
    /** The visible preset files and the sub-folders directly in folder. A folder listed before by
        this lister (under any path) or one that cannot be opened gives nothing. */
    Folder listFolder (const juce::File& folder, Contents contents = Contents::foldersAndPresets);

    /** Abandoned temporary files are removed from the folders listed whose real path lies in
        folder's (folder included): the plug-in saves there. Folders a link leads to from elsewhere
        are the user's, and nothing is removed there. */
    void removeLeftoversBelow (const juce::File& folder);

    /** Every visible preset file below folder, each real folder listed once under its shortest
        path, in no particular order. Never recurses, so folder depth cannot exhaust the stack. */
    juce::Array<juce::File> listTree (const juce::File& folder);

    /** Full paths (invalid bytes written as \xNN) of the entries skipped because their names are
        not strict UTF-8. */
    [[nodiscard]] const juce::StringArray& getSkippedNames() const noexcept { return skippedNames; }

    /** A visible name ending in the preset extension, in any letter case. */
    [[nodiscard]] bool isPresetName (const juce::String& name) const;

    /** Sorts by full path in natural order ignoring case; paths that differ only in letter case
        are ordered case-sensitively, so the order never depends on the directory listing. */
    static void sortByPath (juce::Array<juce::File>& files);

    /** a comes before b in the order of sortByPath. */
    [[nodiscard]] static bool precedes (const juce::File& a, const juce::File& b);

private:
    //==============================================================================
    [[nodiscard]] bool removesLeftoversIn (const juce::File& folder) const;

    const juce::String extension;
    std::set<std::pair<dev_t, ino_t>> listedFolders;
    /** The real path of removeLeftoversBelow's folder with a trailing separator; empty: nowhere. */
    juce::String leftoversRoot;
    juce::StringArray skippedNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetFolderLister)
};
