#pragma once

#include "files/PresetLibrary.h"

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
    /** Preset items in one menu: far more than anyone scrolls through, and a menu of a whole
        large library would hold up the message thread. Beyond them a folder shows moreInBrowserText. */
    static constexpr int maximalPresetCount = 10000;
    /** The disabled item that stands for a folder's presets beyond maximalPresetCount. */
    static const juce::String moreInBrowserText;
    /** The disabled item that stands in an empty submenu: the framework disables a submenu
        without items, and an empty folder should still open. */
    static const juce::String emptyFolderText;
    /** The disabled item that stands for the presets while a large library is listed for the first time. */
    static const juce::String listingText;

    /** Appends the preset files of folder (visible files with the extension in any letter case, in
        path order, as the preset strip steps through them), then one
        submenu per sub-folder, recursively. Ids run from firstPresetId in depth-first order and map
        to the files' full paths in ids. A file equal to currentPath ignoring case is ticked, and so
        is every submenu whose folder path plus separator starts currentPath (case-sensitive).
        folderCount and itemCount count over the whole build. A folder reached again through a
        symbolic link is not entered again. Names that are not UTF-8 are left out, and a disabled
        item at the end says how many. Built from the folder's PresetLibrary listing; while a large
        library is listed for the first time, one disabled item says so. */
    static void addFilesToMenu (juce::PopupMenu* menu, std::map<int, juce::String>& ids, juce::String folder,
                                juce::String extension, juce::String currentPath, int& folderCount, int& itemCount);

private:
    static void addListedFolder (juce::PopupMenu& menu, std::map<int, juce::String>& ids, const PresetLibrary::Listing& listing,
                                 size_t folderIndex, const juce::String& currentPath, int& folderCount, int& itemCount);
};
