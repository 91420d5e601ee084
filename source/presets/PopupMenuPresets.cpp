/*
 * Builds popup menu entries from a PresetLibrary listing. addFilesToMenu fetches the folder's
 * listing and starts at folder index 0, and addListedFolder appends that folder's files as items,
 * then each sub-folder as a submenu, recursively. folderCount and itemCount are shared by
 * reference across the whole build, and ids collects each item id's full path. When either counter
 * passes its limit, disabled placeholder items stand in for the rest.
 */
#include "PopupMenuPresets.h"

#include <vector>

const juce::String PopupMenuPresets::emptyFolderText { "(empty)" };
const juce::String PopupMenuPresets::listingText { "Listing the presets..." };
const juce::String PopupMenuPresets::moreInBrowserText { "(more in the browser)" };

void PopupMenuPresets::addFilesToMenu (juce::PopupMenu* menu, std::map<int, juce::String>& ids, juce::String folder,
                                       juce::String extension, juce::String currentPath, int& folderCount, int& itemCount)
{
    if (menu == nullptr || folder.isEmpty())
        return;

    // Each opening asks for the disk as it is now: a small library is listed again at once, a
    // large one in the background for the next opening.
    const auto listing = PresetLibrary::forFolder (juce::File (folder), extension)->getListing (PresetLibrary::Want::newWalk);

    // A null listing means none is ready yet, so one disabled item stands in and nothing else is
    // added.
    if (listing == nullptr)
    {
        menu->addItem (juce::PopupMenu::Item (listingText).setEnabled (false));
        return;
    }

    // The post-increment counts the root even when it is refused: if folderCount is already 1001
    // on entry, the root's files are not listed.
    if (folderCount++ < maximalFolderCount)
        addListedFolder (*menu, ids, *listing, 0, currentPath, folderCount, itemCount);

    if (const auto skipped = listing->skippedNames.size(); skipped > 0)
        menu->addItem (juce::PopupMenu::Item (juce::String (skipped) + (skipped == 1 ? " file name" : " file names")
                                              + " not in UTF-8 left out").setEnabled (false));
}

void PopupMenuPresets::addListedFolder (juce::PopupMenu& menu, std::map<int, juce::String>& ids, const PresetLibrary::Listing& listing,
                                        size_t folderIndex, const juce::String& currentPath, int& folderCount, int& itemCount)
{
    // subFolders holds indices into the same folders vector, so recursion passes only an index.
    const auto& listed = listing.folders[folderIndex];

    for (const auto& file : listed.presetFiles)
    {
        // The check comes before each file. Once the shared itemCount reaches the cap, every later
        // folder that has files gets a single disabled item and stops.
        if (itemCount >= maximalPresetCount)
        {
            menu.addItem (juce::PopupMenu::Item (moreInBrowserText).setEnabled (false));
            break;
        }

        // Ids follow depth-first order: root files get 100 and 101, then the first sub-folder's
        // files continue at 102.
        const auto id = firstPresetId + itemCount++;
        const auto& path = file.getFullPathName();
        menu.addItem (id, file.getFileNameWithoutExtension(), true, currentPath.isNotEmpty() && currentPath.equalsIgnoreCase (path));
        // Ids only grow, so each goes in at the end without a search.
        ids.insert_or_assign (ids.end(), id, path);
    }

    // All sub-folders are counted before any is entered, as a walk would list them.
    std::vector<bool> shown;

    // A folder's siblings take slots before its children do. With two slots left and three
    // sub-folders, the first two are listed and the third shows as empty; the listed ones then
    // find no slots for their own sub-folders.
    for (size_t i = 0; i < listed.subFolders.size(); ++i)
        shown.push_back (folderCount++ < maximalFolderCount);

    for (size_t i = 0; i < listed.subFolders.size(); ++i)
    {
        const auto subIndex = listed.subFolders[i];
        const auto& subFolder = listing.folders[subIndex].folder;
        juce::PopupMenu subMenu;

        if (shown[i])
            addListedFolder (subMenu, ids, listing, subIndex, currentPath, folderCount, itemCount);

        if (subMenu.getNumItems() == 0)
            subMenu.addItem (juce::PopupMenu::Item (emptyFolderText).setEnabled (false));

        // The trailing separator keeps folder "Bass" from being ticked for a current path under
        // "Bass2".
        const auto ticked = currentPath.isNotEmpty()
                         && currentPath.startsWith (juce::File::addTrailingSeparator (subFolder.getFullPathName()));
        menu.addSubMenu (subFolder.getFileName(), std::move (subMenu), true, nullptr, ticked, 0);
    }
}
