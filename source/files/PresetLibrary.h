#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** The preset files below one presets directory, listed once and shared by everyone in the process
    who steps, builds the presets menu or scans for the browser: the arrows, the menu and the browser
    of every instance serve themselves from one listing instead of each walking the tree again.

    A small library (at most onTheSpotEntryLimit folder entries) is simply listed again at every use,
    on the calling thread, which takes a few milliseconds; so it always shows the disk as it is. A
    larger one is walked on a thread of the library's own: a caller on the message thread gets the
    listing as it stands (or none while the first walk runs) and never waits for a walk. Opening the
    menu or the browser starts a new walk in the background, and so does a step with a listing over
    a minute old; the browser's scan waits for that walk on its own thread. Presets this plug-in
    saves, renames, duplicates or deletes are put into (or taken out of) every listing at once,
    with the folders a save has made, and into the listing of any walk that was already under way.

    Thread-safe. Obtain it with forFolder and keep the pointer while its listing is wanted: the
    library, its thread and its listing go with the last pointer.
*/
class PresetLibrary
{
public:
    /** One folder as the walk met it. */
    struct Folder
    {
        juce::File folder;
        /** Its visible preset files, in path order. */
        juce::Array<juce::File> presetFiles;
        /** Indices into Listing::folders of its sub-folders (hidden ones included), in path order. */
        std::vector<size_t> subFolders;
    };

    /** One complete walk; never changed once published. */
    struct Listing
    {
        /** The presets directory first. Each real folder is entered once, breadth first and through
            its shortest path; a folder reached again (through a link) or one that cannot be read is
            listed empty. Hidden folders are entered after all the visible ones. */
        std::vector<Folder> folders;
        /** Every visible preset file outside hidden folders, in path order: the arrows' order. */
        juce::Array<juce::File> files;
        /** Entries left out because their names are not UTF-8 (as PresetFolderLister reports them). */
        juce::StringArray skippedNames;
        /** Folder entries read, of every kind: what makes a library large. */
        size_t entries = 0;
        /** When the walk started (juce::Time::getMillisecondCounter). */
        juce::uint32 startedMs = 0;
        /** Orders walks by their start; a later walk replaces an earlier one, never the reverse. */
        juce::uint64 sequence = 0;
    };

    /** Folder entries a walk on the calling thread may read; above this the library is walked in
        the background. A few milliseconds of directory reading. */
    static constexpr size_t onTheSpotEntryLimit = 2000;
    /** A large library's listing older than this is walked again at the next step. */
    static constexpr juce::uint32 stepRefreshAgeMs = 60 * 1000;

    ~PresetLibrary();

    /** The library of folder for this process, made when none is alive. */
    [[nodiscard]] static std::shared_ptr<PresetLibrary> forFolder (const juce::File& folder,
                                                                   const juce::String& extension);

    /** The library of folder if one is alive, else null. */
    [[nodiscard]] static std::shared_ptr<PresetLibrary> findExisting (const juce::File& folder,
                                                                      const juce::String& extension);

    //==============================================================================
    /** How fresh a caller wants the listing. */
    enum class Want
    {
        asItStands,     ///< steps: a large library is walked again only when its listing is old
        newWalk         ///< the menu opens: a large library is walked again in the background
    };

    /** The listing for a caller that must not wait (the message thread); null while the first walk
        of a large library runs. */
    [[nodiscard]] std::shared_ptr<const Listing> getListing (Want want);

    /** A listing walked after this call; waits for the background walk, asking shouldStop between
        folders and every few milliseconds. Null when stopped. Not for the message thread. */
    [[nodiscard]] std::shared_ptr<const Listing> getNewListing (const std::function<bool()>& shouldStop);

    /** Starts the first walk of the library in the background, so that it is ready by the time a user
        steps or opens the menu; does nothing once there is a listing. */
    void prepare();

    //==============================================================================
    /** A preset file this plug-in has just written (saved, renamed to, duplicated): every live
        listing it lies below takes it at once. */
    static void presetWritten (const juce::File& file);
    /** A preset file this plug-in has just removed or renamed away: every live listing drops it. */
    static void presetRemoved (const juce::File& file);

    //==============================================================================
    /** The nearest regular file named fileName below folder: in folder itself, then one folder down,
        then maxDefaultSearchDepth (two) folders down, each level in path order; hidden folders
        are not entered and at most maxDefaultSearchFolders folders are looked at, so a link to "/"
        costs no more than a small library. When this process holds a listing of folder, it is
        searched instead, at any depth. An empty file when there is none. */
    [[nodiscard]] static juce::File findNearestPreset (const juce::File& folder, const juce::String& fileName,
                                                       const juce::String& extension);

    static constexpr int maxDefaultSearchDepth = 2;
    static constexpr int maxDefaultSearchFolders = 2000;

    /** Walks folder, breadth first. Null when shouldStop says so, or when more than entryLimit
        entries come up. */
    [[nodiscard]] static std::shared_ptr<Listing> walk (const juce::File& folder, const juce::String& extension, size_t entryLimit,
                                                        const std::function<bool()>& shouldStop);

private:
    PresetLibrary (const juce::File& folder, const juce::String& extension);

    class WalkThread;

    /** Publishes a listing unless a later walk is already published, with the changes this
        process made since the walk started applied to it; returns the listing now published. */
    std::shared_ptr<const Listing> publish (std::shared_ptr<const Listing> listing);
    /** Asks the thread for a walk that starts after this call; returns its ticket. */
    juce::uint64 requestWalk();
    /** A copy of the listing with change applied to it, published at once (no new walk); the change
        is also kept for any walk that started before it and is published later. */
    void amend (std::function<void (Listing&)> change);
    /** Lists on the calling thread if the library is small; null (and the library large) otherwise. */
    [[nodiscard]] std::shared_ptr<const Listing> walkOnTheSpot (const std::function<bool()>& shouldStop);
    [[nodiscard]] static std::vector<std::shared_ptr<PresetLibrary>> allAlive();

    const juce::File folder;
    const juce::String extension;

    std::mutex lock;
    std::condition_variable walked;
    std::shared_ptr<const Listing> current;
    /** Changes this process made, by the walk sequence they took, until a walk that started after
        them is published: a walk that read a folder before a save, rename or delete there would
        otherwise undo it. */
    std::vector<std::pair<juce::uint64, std::function<void (Listing&)>>> ownChanges;
    /** Tickets: each request takes the next one; a walk serves every ticket taken before it started. */
    juce::uint64 requestedTicket = 0, servedTicket = 0;
    /** The last walk came to more than onTheSpotEntryLimit entries. */
    std::atomic<bool> large { false };
    std::unique_ptr<WalkThread> thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibrary)
};
