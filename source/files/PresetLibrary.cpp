/*
 * Keeps one shared, cached listing of the preset tree per folder and extension for the whole
 * process. forFolder and findExisting look libraries up in a registry of weak pointers. getListing
 * and getNewListing either walk a small tree on the calling thread or pass the work to a
 * low-priority WalkThread, which serves numbered tickets. Each result is published under the
 * library's lock. Saves and removals made here amend the published listing at once and are
 * replayed onto any walk that began before them. walk lists breadth first with one
 * PresetFolderLister, visible folders before hidden ones.
 */
#include "PresetLibrary.h"

#include "PresetFolderLister.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <map>
#include <sys/stat.h>

namespace
{
/** Every live library of this process, by folder and extension. */
struct Registry
{
    std::mutex lock;
    // Weak pointers: the registry never keeps a library alive, and forFolder drops expired
    // entries.
    std::map<juce::String, std::weak_ptr<PresetLibrary>> libraries;
};

Registry& getRegistry()
{
    static Registry registry;
    return registry;
}

juce::String registryKey (const juce::File& folder, const juce::String& extension)
{
    // The extension is lowercased, so extensions that differ only in letter case share one
    // library.
    return folder.getFullPathName() + "\n" + extension.toLowerCase();
}

// Shared by every library: walks and own changes both draw from it, so a change's number can be
// compared with any walk's start.
std::atomic<juce::uint64> walkSequence { 0 };

bool isRegularFile (const juce::File& file)
{
    struct stat status {};
    // stat follows links, so a link to a regular file counts.
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}

/** The file lies in a folder whose name starts with '.', somewhere below root. */
bool liesInHiddenFolder (const juce::File& file, const juce::File& root)
{
    for (auto folder = file.getParentDirectory(); folder != root && folder.isAChildOf (root); folder = folder.getParentDirectory())
        if (folder.getFileName().startsWithChar ('.'))
            return true;

    return false;
}

/** Folders below root between file and root, plus one: how far down the file lies. */
int depthBelow (const juce::File& file, const juce::File& root)
{
    int depth = 0;

    // Counts the folders between the file and root: a file directly in root gives 0, and one in
    // root/a/b gives 2.
    for (auto folder = file.getParentDirectory(); folder != root && folder.isAChildOf (root); folder = folder.getParentDirectory())
        ++depth;

    return depth;
}

void insertInPathOrder (juce::Array<juce::File>& files, const juce::File& file)
{
    // The binary search needs files already in precedes order, as walk sorts them. A file already
    // present is not added again, so replaying an insert changes nothing.
    const auto position = std::lower_bound (files.begin(), files.end(), file, PresetFolderLister::precedes);

    if (position == files.end() || *position != file)
        files.insert ((int) std::distance (files.begin(), position), file);
}

/** The index of folder (at or below the listing's first folder) in listing.folders; a folder the
    walk did not meet, such as one a save has just made, goes in with the folders between, each in
    path order among its parent's sub-folders, so the menu shows it as a walk would. */
size_t folderIndex (PresetLibrary::Listing& listing, const juce::File& folder)
{
    const auto find = [&listing] (const juce::File& wanted)
    {
        for (size_t i = 0; i < listing.folders.size(); ++i)
            if (listing.folders[i].folder == wanted)
                return i;

        return listing.folders.size();
    };

    juce::Array<juce::File> missing;
    auto parent = folder;
    auto index = find (parent);

    // Climbs until a known folder or the listing's first folder, collecting the missing ones
    // outermost first. With only R known, R/a/b gives R/a, then R/a/b.
    while (index == listing.folders.size() && parent != listing.folders.front().folder)
    {
        missing.insert (0, parent);
        parent = parent.getParentDirectory();
        index = find (parent);
    }

    for (const auto& subFolder : missing)
    {
        const auto subIndex = listing.folders.size();
        listing.folders.push_back ({ subFolder, {}, {} });
        auto& siblings = listing.folders[index].subFolders;
        // Sub-folder indexes are kept in the path order of their folders, as walk pushes them, so
        // the new one goes where a walk would have put it.
        const auto position = std::lower_bound (siblings.begin(), siblings.end(), subFolder, [&listing] (size_t sibling, const juce::File& f)
                                                { return PresetFolderLister::precedes (listing.folders[sibling].folder, f); });
        siblings.insert (position, subIndex);
        index = subIndex;
    }

    return index;
}
} // namespace

//==============================================================================
/** Walks the library whenever a ticket is waiting; sleeps otherwise. */
class PresetLibrary::WalkThread final : public juce::Thread
{
public:
    explicit WalkThread (PresetLibrary& o) : juce::Thread ("Preset listing"), owner (o) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            juce::uint64 ticket = 0;

            {
                const std::lock_guard<std::mutex> guard (owner.lock);
                ticket = owner.requestedTicket;
            }

            // When nothing is newer than the last walk served, the thread sleeps until requestWalk
            // signals. A signal given before the wait leaves the event set, so a request made
            // between the check and the wait is not lost.
            if (ticket <= servedTicket())
            {
                wake.wait (-1);
                continue;
            }

            // There is no entry limit here, so a null result means only that the thread was asked
            // to exit.
            const auto listing = walk (owner.folder, owner.extension, std::numeric_limits<size_t>::max(), [this] { return threadShouldExit(); });

            if (listing == nullptr)
                return;

            // Tells getListing whether later calls should go to this thread rather than walk on
            // the spot.
            owner.large = listing->entries > onTheSpotEntryLimit;
            owner.publish (listing);

            {
                const std::lock_guard<std::mutex> guard (owner.lock);
                // Only the ticket read before the walk counts as served. A request made during the
                // walk has a higher ticket and starts another walk, because this one may have
                // missed its change.
                owner.servedTicket = std::max (owner.servedTicket, ticket);
            }

            // Wakes getNewListing callers, which also poll in 20 ms slices.
            owner.walked.notify_all();
        }
    }

    juce::WaitableEvent wake;

private:
    juce::uint64 servedTicket()
    {
        const std::lock_guard<std::mutex> guard (owner.lock);
        return owner.servedTicket;
    }

    PresetLibrary& owner;
};

//==============================================================================
PresetLibrary::PresetLibrary (const juce::File& f, const juce::String& e)
    : folder (f), extension (e), thread (std::make_unique<WalkThread> (*this))
{
}

PresetLibrary::~PresetLibrary()
{
    // The walk asks between folders, and reading one folder never blocks.
    thread->signalThreadShouldExit();
    // The thread may be waiting without a timeout, so it must be woken to see the exit request.
    thread->wake.signal();
    thread->stopThread (-1);
}

std::shared_ptr<PresetLibrary> PresetLibrary::forFolder (const juce::File& folder, const juce::String& extension)
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> guard (registry.lock);

    // Expired entries are purged on each call, so the map holds only libraries that may still be
    // alive.
    for (auto it = registry.libraries.begin(); it != registry.libraries.end();)
        it = it->second.expired() ? registry.libraries.erase (it) : std::next (it);

    auto& entry = registry.libraries[registryKey (folder, extension)];

    if (auto library = entry.lock())
        return library;

    // Stored only as a weak pointer, so the last holder to release it destroys the library and its
    // thread.
    std::shared_ptr<PresetLibrary> library (new PresetLibrary (folder, extension));
    entry = library;
    return library;
}

std::shared_ptr<PresetLibrary> PresetLibrary::findExisting (const juce::File& folder, const juce::String& extension)
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> guard (registry.lock);
    const auto entry = registry.libraries.find (registryKey (folder, extension));
    // findExisting never creates a library; a library being destroyed gives null.
    return entry != registry.libraries.end() ? entry->second.lock() : nullptr;
}

std::vector<std::shared_ptr<PresetLibrary>> PresetLibrary::allAlive()
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> guard (registry.lock);
    std::vector<std::shared_ptr<PresetLibrary>> alive;

    for (const auto& [key, library] : registry.libraries)
        if (auto locked = library.lock())
            alive.push_back (std::move (locked));

    return alive;
}

//==============================================================================
std::shared_ptr<const PresetLibrary::Listing> PresetLibrary::getListing (Want want)
{
    // A tree not yet known to be large is walked on the spot and returned fresh. A walk that
    // passes the limit marks the tree large, and the call falls through.
    if (! large)
        if (auto listing = walkOnTheSpot (nullptr))
            return listing;

    std::shared_ptr<const Listing> listing;
    bool walkAgain = false;

    {
        const std::lock_guard<std::mutex> guard (lock);
        listing = current;
        const auto walkPending = requestedTicket > servedTicket;
        const auto old = listing != nullptr && juce::Time::getMillisecondCounter() - listing->startedMs > stepRefreshAgeMs;
        // A background walk is requested when the caller wants one, or when none is pending and
        // there is no listing or it is older than stepRefreshAgeMs. Meanwhile the caller gets the
        // cached listing, which may be null.
        walkAgain = want == Want::newWalk || (! walkPending && (listing == nullptr || old));
    }

    if (walkAgain)
        requestWalk();

    return listing;
}

std::shared_ptr<const PresetLibrary::Listing> PresetLibrary::getNewListing (const std::function<bool()>& shouldStop)
{
    if (! large)
    {
        if (auto listing = walkOnTheSpot (shouldStop))
            return listing;

        // A stop request is not taken to mean the tree is large; it returns nothing at once.
        if (shouldStop != nullptr && shouldStop())
            return nullptr;
    }

    const auto ticket = requestWalk();
    std::unique_lock<std::mutex> guard (lock);

    // Polls in 20 ms slices so shouldStop is checked even while no walk finishes. The result may
    // come from a walk later than this ticket's.
    while (servedTicket < ticket)
    {
        if (shouldStop != nullptr && shouldStop())
            return nullptr;

        walked.wait_for (guard, std::chrono::milliseconds (20));
    }

    return current;
}

void PresetLibrary::prepare()
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        // Starts a walk only when there is neither a listing nor a pending request.
        if (current != nullptr || requestedTicket > servedTicket)
            return;
    }

    requestWalk();
}

std::shared_ptr<const PresetLibrary::Listing> PresetLibrary::walkOnTheSpot (const std::function<bool()>& shouldStop)
{
    auto listing = walk (folder, extension, onTheSpotEntryLimit, shouldStop);

    if (listing == nullptr)
    {
        // Without a stop request, a null walk means the entry limit was passed, so later calls use
        // the thread.
        if (shouldStop == nullptr || ! shouldStop())
            large = true;

        return nullptr;
    }

    return publish (std::move (listing));
}

juce::uint64 PresetLibrary::requestWalk()
{
    juce::uint64 ticket = 0;

    {
        const std::lock_guard<std::mutex> guard (lock);
        // The ticket is counted under the same lock as servedTicket, so the thread compares them
        // consistently.
        ticket = ++requestedTicket;
    }

    // Reading directories is no work for a thread the user is waiting on.
    thread->startThread (juce::Thread::Priority::low);
    // The wake follows the stored ticket, so the woken thread sees it.
    thread->wake.signal();
    return ticket;
}

std::shared_ptr<const PresetLibrary::Listing> PresetLibrary::publish (std::shared_ptr<const Listing> listing)
{
    const std::lock_guard<std::mutex> guard (lock);

    // A walk that started before the published one is dropped, and the newer listing stands.
    if (current != nullptr && listing->sequence < current->sequence)
        return current;

    // A walk that started after a change saw it on disk; those made during the walk it may not have.
    ownChanges.erase (std::remove_if (ownChanges.begin(), ownChanges.end(),
                                      [&] (const auto& change) { return change.first < listing->sequence; }),
                      ownChanges.end());

    if (ownChanges.empty())
    {
        current = std::move (listing);
    }
    else
    {
        // Own changes made after this walk started are replayed on a copy. A walk with sequence 5
        // and a save amended as 6 keeps the save; a later walk with sequence 7 drops it from
        // ownChanges.
        auto amended = std::make_shared<Listing> (*listing);

        for (const auto& change : ownChanges)
            change.second (*amended);

        current = std::move (amended);
    }

    return current;
}

void PresetLibrary::amend (std::function<void (Listing&)> change)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (current != nullptr)
    {
        // Published listings are shared and never modified, so a change goes onto a copy that
        // replaces current.
        auto amended = std::make_shared<Listing> (*current);
        change (*amended);
        current = std::move (amended);
    }

    // Kept even when there is no listing yet, so the first walk to publish still gets the change
    // if that walk started earlier.
    ownChanges.emplace_back (++walkSequence, std::move (change));
}

//==============================================================================
void PresetLibrary::presetWritten (const juce::File& file)
{
    for (const auto& library : allAlive())
    {
        // Only libraries whose folder holds the file, outside hidden folders, and whose extension
        // the name carries take the new file.
        if (! file.isAChildOf (library->folder) || liesInHiddenFolder (file, library->folder)
            || ! PresetFolderLister (library->extension).isPresetName (file.getFileName()))
            continue;

        library->amend ([file] (Listing& listing)
        {
            insertInPathOrder (listing.files, file);
            // folderIndex adds any folders the save created, so the file's folder always has an
            // entry.
            insertInPathOrder (listing.folders[folderIndex (listing, file.getParentDirectory())].presetFiles, file);
        });
    }
}

void PresetLibrary::presetRemoved (const juce::File& file)
{
    for (const auto& library : allAlive())
    {
        // There is no name check: removing a file the listing lacks changes nothing.
        if (! file.isAChildOf (library->folder))
            continue;

        library->amend ([file] (Listing& listing)
        {
            listing.files.removeFirstMatchingValue (file);

            for (auto& entry : listing.folders)
                if (entry.folder == file.getParentDirectory())
                    entry.presetFiles.removeFirstMatchingValue (file);
        });
    }
}

//==============================================================================
juce::File PresetLibrary::findNearestPreset (const juce::File& folder, const juce::String& fileName, const juce::String& extension)
{
    // A listing this process has made covers every depth.
    if (const auto library = findExisting (folder, extension))
    {
        std::shared_ptr<const Listing> listing;

        {
            const std::lock_guard<std::mutex> guard (library->lock);
            listing = library->current;
        }

        if (listing != nullptr)
        {
            juce::File nearest;
            auto nearestDepth = std::numeric_limits<int>::max();

            // Among files of that name the shallowest wins. At equal depth the first in path order
            // stays, since only a smaller depth replaces it.
            for (const auto& file : listing->files)
            {
                if (file.getFileName() == fileName)
                {
                    if (const auto depth = depthBelow (file, folder); depth < nearestDepth)
                    {
                        nearest = file;
                        nearestDepth = depth;
                    }
                }
            }

            // The listing may be stale, so the file must still be a regular file.
            if (nearestDepth != std::numeric_limits<int>::max() && isRegularFile (nearest))
                return nearest;
        }
    }

    // Otherwise a few levels, read without a status call per file: construction must not wait for a
    // whole library, nor for whatever a link to "/" or "/proc" opens up.
    PresetFolderLister lister (extension);
    juce::Array<juce::File> level { folder };
    int looked = 0;

    // Breadth first: every folder of one level is checked for the file before the next level is
    // read. This gives the shallowest match, found in sorted order within each parent.
    for (int depth = 0; ! level.isEmpty(); ++depth)
    {
        for (const auto& candidateFolder : level)
        {
            // Every folder checked counts; past maxDefaultSearchFolders the search gives up with
            // nothing.
            if (++looked > maxDefaultSearchFolders)
                return {};

            if (const auto candidate = candidateFolder.getChildFile (fileName); isRegularFile (candidate))
                return candidate;
        }

        if (depth == maxDefaultSearchDepth)
            break;

        juce::Array<juce::File> next;

        for (const auto& parent : level)
        {
            auto subFolders = lister.listFolder (parent, PresetFolderLister::Contents::foldersOnly).subFolders;
            PresetFolderLister::sortByPath (subFolders);
            next.addArray (subFolders);

            // Stops reading further parents once the next level alone would pass the folder
            // budget.
            if (looked + next.size() > maxDefaultSearchFolders)
                break;
        }

        level = std::move (next);
    }

    return {};
}

std::shared_ptr<PresetLibrary::Listing> PresetLibrary::walk (const juce::File& folder, const juce::String& extension, size_t entryLimit,
                                                             const std::function<bool()>& shouldStop)
{
    auto listing = std::make_shared<Listing>();
    listing->startedMs = juce::Time::getMillisecondCounter();
    // The sequence is taken at the start, so publish and amend compare when a walk began, not when
    // it ended.
    listing->sequence = ++walkSequence;
    listing->folders.push_back ({ folder, {}, {} });

    PresetFolderLister lister (extension);
    // One lister serves the whole walk: a real folder reached a second time, through a link, lists
    // nothing.
    lister.removeLeftoversBelow (folder);
    // Visible folders first, so that a hidden folder linking to a visible one cannot take its place.
    std::deque<size_t> visible { 0 }, hidden;

    while (! visible.empty() || ! hidden.empty())
    {
        // Stop requests are checked only between folders.
        if (shouldStop != nullptr && shouldStop())
            return nullptr;

        const auto inHidden = visible.empty();
        auto& queue = inHidden ? hidden : visible;
        const auto index = queue.front();
        queue.pop_front();

        auto listed = lister.listFolder (listing->folders[index].folder);
        listing->entries += listed.entriesRead;

        // entries counts every directory entry read, so the limit bounds the work done, not just
        // the number of presets.
        if (listing->entries > entryLimit)
            return nullptr;

        PresetFolderLister::sortByPath (listed.presetFiles);

        // Presets in hidden folders stay in their folder's entry for the menu, but not in files.
        if (! inHidden)
            listing->files.addArray (listed.presetFiles);

        listing->folders[index].presetFiles = std::move (listed.presetFiles);

        auto subFolders = listed.subFolders;
        subFolders.addArray (listed.hiddenSubFolders);
        PresetFolderLister::sortByPath (subFolders);

        // Everything below a hidden folder is queued as hidden too.
        for (const auto& subFolder : subFolders)
        {
            const auto subIndex = listing->folders.size();
            listing->folders.push_back ({ subFolder, {}, {} });
            listing->folders[index].subFolders.push_back (subIndex);
            (inHidden || subFolder.getFileName().startsWithChar ('.') ? hidden : visible).push_back (subIndex);
        }
    }

    // Files were appended folder by folder. One final sort puts them in path order across folders,
    // as insertInPathOrder needs.
    PresetFolderLister::sortByPath (listing->files);
    listing->skippedNames = lister.getSkippedNames();
    return listing;
}
