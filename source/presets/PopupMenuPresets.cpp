#include "PopupMenuPresets.h"

#include "files/PresetFolderLister.h"

#include <vector>

const juce::String PopupMenuPresets::emptyFolderText { "(empty)" };

void PopupMenuPresets::addFilesToMenu (juce::PopupMenu* menu, std::map<int, juce::String>& ids, juce::String folder,
                                       juce::String extension, juce::String currentPath, int& folderCount, int& itemCount)
{
    if (menu == nullptr || folder.isEmpty())
        return;

    PresetFolderLister lister (extension);
    const auto listed = listCounted (lister, juce::File (juce::File::addTrailingSeparator (folder)), folderCount);
    addListedFolder (*menu, ids, listed, lister, currentPath, folderCount, itemCount);

    if (const auto skipped = lister.getSkippedNames().size(); skipped > 0)
        menu->addItem (juce::PopupMenu::Item (juce::String (skipped) + (skipped == 1 ? " file name" : " file names")
                                              + " not in UTF-8 left out").setEnabled (false));
}

PresetFolderLister::Folder PopupMenuPresets::listCounted (PresetFolderLister& lister, const juce::File& folder, int& folderCount)
{
    if (folderCount++ >= maximalFolderCount)
        return {};

    // A folder the lister has seen (a link back to a parent, or a second link to one folder) lists
    // nothing, so links can neither nest a folder inside itself nor repeat it.
    auto listed = lister.listFolder (folder);
    listed.subFolders.addArray (listed.hiddenSubFolders);
    PresetFolderLister::sortByPath (listed.presetFiles);
    PresetFolderLister::sortByPath (listed.subFolders);
    return listed;
}

void PopupMenuPresets::addListedFolder (juce::PopupMenu& menu, std::map<int, juce::String>& ids,
                                        const PresetFolderLister::Folder& listed, PresetFolderLister& lister,
                                        const juce::String& currentPath, int& folderCount, int& itemCount)
{
    for (const auto& file : listed.presetFiles)
    {
        const auto id = firstPresetId + itemCount++;
        const auto path = file.getFullPathName();
        menu.addItem (id, file.getFileNameWithoutExtension(), true, currentPath.isNotEmpty() && currentPath.equalsIgnoreCase (path));
        ids[id] = path;
    }

    // All sub-folders are listed before any is entered, so a folder that is also linked from
    // further down shows where it really is.
    std::vector<PresetFolderLister::Folder> subFolders;

    for (const auto& subFolder : listed.subFolders)
        subFolders.push_back (listCounted (lister, subFolder, folderCount));

    for (int i = 0; i < listed.subFolders.size(); ++i)
    {
        const auto& subFolder = listed.subFolders.getReference (i);
        juce::PopupMenu subMenu;
        addListedFolder (subMenu, ids, subFolders[(size_t) i], lister, currentPath, folderCount, itemCount);

        if (subMenu.getNumItems() == 0)
            subMenu.addItem (juce::PopupMenu::Item (emptyFolderText).setEnabled (false));

        const auto ticked = currentPath.isNotEmpty()
                         && currentPath.startsWith (juce::File::addTrailingSeparator (subFolder.getFullPathName()));
        menu.addSubMenu (subFolder.getFileName(), std::move (subMenu), true, nullptr, ticked, 0);
    }
}
