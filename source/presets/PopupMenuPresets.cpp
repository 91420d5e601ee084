#include "PopupMenuPresets.h"

#include "ChangePresetUtil.h"

#include <filesystem>

const juce::String PopupMenuPresets::emptyFolderText { "(empty)" };

namespace
{
/** The folder's path with every link resolved; the plain path when that fails. */
juce::String resolvedPath (const juce::File& folder)
{
    std::error_code error;
    const auto canonical = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return error ? folder.getFullPathName() : juce::String (canonical.string());
}
} // namespace

void PopupMenuPresets::addFilesToMenu (juce::PopupMenu* menu, std::map<int, juce::String>& ids, juce::String folder,
                                       juce::String extension, juce::String currentPath, int& folderCount, int& itemCount)
{
    if (menu == nullptr || folder.isEmpty())
        return;

    juce::StringArray openFolders;
    addFolder (*menu, ids, juce::File (juce::File::addTrailingSeparator (folder)), extension, currentPath,
               folderCount, itemCount, openFolders);
}

void PopupMenuPresets::addFolder (juce::PopupMenu& menu, std::map<int, juce::String>& ids, const juce::File& folder,
                                  const juce::String& extension, const juce::String& currentPath,
                                  int& folderCount, int& itemCount, juce::StringArray& openFolders)
{
    if (folderCount++ >= maximalFolderCount)
        return;

    // A link back to a folder that is still being listed would nest it inside itself without end.
    const auto resolved = resolvedPath (folder);

    if (openFolders.contains (resolved))
        return;

    openFolders.add (resolved);

    for (const auto& file : ChangePresetUtil::findPresetFiles (folder, false, extension))
    {
        const auto id = firstPresetId + itemCount++;
        const auto path = file.getFullPathName();
        menu.addItem (id, file.getFileNameWithoutExtension(), true, currentPath.isNotEmpty() && currentPath.equalsIgnoreCase (path));
        ids[id] = path;
    }

    auto folders = folder.findChildFiles (juce::File::findDirectories, false, "*");
    ChangePresetUtil::sortByPath (folders);

    for (const auto& subFolder : folders)
    {
        juce::PopupMenu subMenu;
        addFolder (subMenu, ids, subFolder, extension, currentPath, folderCount, itemCount, openFolders);

        if (subMenu.getNumItems() == 0)
            subMenu.addItem (juce::PopupMenu::Item (emptyFolderText).setEnabled (false));

        const auto ticked = currentPath.isNotEmpty()
                         && currentPath.startsWith (juce::File::addTrailingSeparator (subFolder.getFullPathName()));
        menu.addSubMenu (subFolder.getFileName(), std::move (subMenu), true, nullptr, ticked, 0);
    }

    openFolders.removeString (resolved);
}
