#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** Lists the preset files of a folder tree as popup menu items, one submenu per sub-folder.
    Message thread only. */
class PopupMenuPresets
{
public:
    /** First id of the preset items. */
    static constexpr int firstPresetId = 100;
    /** Folders whose contents are listed in one menu; further folders show as empty submenus. */
    static constexpr int maximalFolderCount = 1001;
    /** The disabled item that stands in an empty submenu: the framework disables a submenu
        without items, and an empty folder should still open. */
    static const juce::String emptyFolderText;

    /** Appends the preset files of folder (visible files with the extension in any letter case, in
        path order, as the preset strip steps through them), then one
        submenu per sub-folder, recursively. Ids run from firstPresetId in depth-first order and map
        to the files' full paths in ids. A file equal to currentPath ignoring case is ticked, and so
        is every submenu whose folder path plus separator starts currentPath (case-sensitive).
        folderCount and itemCount count over the whole build. A folder reached again through a
        symbolic link to one of its own parents is not entered. */
    static void addFilesToMenu (juce::PopupMenu* menu, std::map<int, juce::String>& ids, juce::String folder,
                                juce::String extension, juce::String currentPath, int& folderCount, int& itemCount);

private:
    static void addFolder (juce::PopupMenu& menu, std::map<int, juce::String>& ids, const juce::File& folder,
                           const juce::String& extension, const juce::String& currentPath,
                           int& folderCount, int& itemCount, juce::StringArray& openFolders);
};
