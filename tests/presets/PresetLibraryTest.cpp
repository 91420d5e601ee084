/*
 * Tests PresetLibrary, the shared listing of a presets folder, through the code that reads it:
 * ChangePresetUtil's arrow steps, the preset popup menu, the processor's save, the browser's
 * rename and delete, and the toolbar strip. Each large-library test builds 2100 files, more than
 * onTheSpotEntryLimit. Callers must therefore read the walk's listing instead of the disk, and
 * getNewListing(nullptr) runs that walk to the end before the steps that expect a listing. Changes
 * made through the plug-in show in the next step at once. Changes reported with presetWritten and
 * presetRemoved while a walk runs are kept in its result.
 */
#include "files/PresetLibrary.h"

#include "../editor/EditorFixture.h"
#include "CatalogueFixture.h"
#include "MomentaryPress.h"
#include "RecordingPresetBrowser.h"
#include "RecordingProcessor.h"
#include "core/VyrCore.h"
#include "editor/ToolbarComponent.h"
#include "presets/ChangePresetUtil.h"
#include "presets/PopupMenuPresets.h"
#include "presets/PresetComponent.h"
#include "presets/VyrPresetBrowserComponent.h"

#include <gtest/gtest.h>

namespace
{
/** A presets directory too large to be listed on the spot, removed with the object:
    "Bank 1" to "Bank 21", each with "P 1.vyreq" to "P 100.vyreq". */
class LargeLibraryFixture
{
public:
    // 21 banks of 100 give 2100 presets. The per-bank count also fixes the menu ids, so Bank 2's
    // first preset gets the 101st id.
    static constexpr int banks = 21, presetsPerBank = 100;

    LargeLibraryFixture()
    {
        // Fails to compile if the tree ever shrinks to the limit or below, since such a tree could
        // be listed on the spot and these tests would check nothing.
        static_assert (banks * presetsPerBank > (int) PresetLibrary::onTheSpotEntryLimit);

        for (int bank = 1; bank <= banks; ++bank)
            for (int preset = 1; preset <= presetsPerBank; ++preset)
                write ("Bank " + juce::String (bank) + "/P " + juce::String (preset) + ".vyreq");
    }

    ~LargeLibraryFixture() { root.deleteRecursively (false); }

    // Creates any missing parent folders and writes a minimal preset body. Returns the file so
    // tests can compare its full path.
    juce::File write (const juce::String& relative) const
    {
        const auto file = root.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<vyr/>");
        return file;
    }

    // The trailing separator matches the form in which the settings give the presets directory.
    [[nodiscard]] juce::String directory() const { return root.getFullPathName() + "/"; }
    [[nodiscard]] juce::String path (const juce::String& relative) const { return root.getChildFile (relative).getFullPathName(); }

    // Each fixture gets its own temporary folder, so tests never see one another's files; the
    // destructor removes it.
    const juce::File root { makeUniqueTemporaryFolder ("vyreq-large") };
};

/** What one arrow step from current loads (empty: nothing). */
juce::String stepFrom (const juce::String& directory, const juce::String& current, int step)
{
    // RecordingProcessor only records loads, so loaded holds exactly what the step chose, and
    // programPath stays at current.
    RecordingProcessor processor;
    processor.directory = directory;
    processor.programPath = current;
    // nextPreset must report success even when the step runs past the last preset; the empty
    // result then comes from nothing being recorded.
    EXPECT_TRUE (ChangePresetUtil::nextPreset (processor, true, step));
    return processor.loaded.joinIntoString (",");
}

} // namespace

TEST (PresetLibrary, ALargeLibraryIsListedOnceAndTheArrowsStepThroughThatListing)
{
    LargeLibraryFixture library;
    const auto shared = PresetLibrary::forFolder (library.root, presetFileNameExtension);
    // Completes the walk first, so the steps below read a ready listing.
    ASSERT_NE (shared->getNewListing (nullptr), nullptr);

    // The cases cover a start with nothing loaded, natural order (P 9 before P 10), crossing into
    // the next and the previous folder, and a step past the last preset, which loads nothing.
    const struct { const char* name; juce::String current; int step; juce::String expected; } cases[] = {
        { "nothing loaded: the first", {}, 1, library.path ("Bank 1/P 1.vyreq") },
        { "natural order within a folder", library.path ("Bank 1/P 9.vyreq"), 1, library.path ("Bank 1/P 10.vyreq") },
        { "into the next folder", library.path ("Bank 1/P 100.vyreq"), 1, library.path ("Bank 2/P 1.vyreq") },
        { "back into the previous folder", library.path ("Bank 2/P 1.vyreq"), -1, library.path ("Bank 1/P 100.vyreq") },
        { "after the last: nothing", library.path ("Bank 21/P 100.vyreq"), 1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (stepFrom (library.directory(), c.current, c.step), c.expected);
    }

    // A step reads the listing, not the disk: a file copied in from outside shows after the next walk.
    const auto copiedIn = library.write ("Bank 1/P 99a.vyreq");
    // The copied file was written straight to disk and not reported to the library, so P 99 still
    // steps to P 100 until the next walk. After that walk, P 99a sorts between them.
    EXPECT_EQ (stepFrom (library.directory(), library.path ("Bank 1/P 99.vyreq"), 1), library.path ("Bank 1/P 100.vyreq"));
    ASSERT_NE (shared->getNewListing (nullptr), nullptr);
    EXPECT_EQ (stepFrom (library.directory(), library.path ("Bank 1/P 99.vyreq"), 1), copiedIn.getFullPathName());
}

TEST (PresetLibrary, WhileALargeLibraryIsFirstListedTheMenuSaysSoAndThenListsEveryFolder)
{
    LargeLibraryFixture library;
    const auto shared = PresetLibrary::forFolder (library.root, presetFileNameExtension);

    // Builds a fresh menu on each call. The ids map is passed in by the caller and reused, so the
    // second build starts from what the first left, which is empty.
    const auto build = [&] (std::map<int, juce::String>& ids)
    {
        juce::PopupMenu menu;
        int folders = 0, items = 0;
        PopupMenuPresets::addFilesToMenu (&menu, ids, library.directory(), "vyreq", {}, folders, items);
        return menu;
    };

    std::map<int, juce::String> ids;
    const auto first = build (ids);
    // Before any walk has finished, the menu holds one disabled item with the listing text and
    // registers no preset ids.
    ASSERT_EQ (first.getNumItems(), 1);
    juce::PopupMenu::MenuItemIterator item (first);
    ASSERT_TRUE (item.next());
    EXPECT_EQ (item.getItem().text, PopupMenuPresets::listingText);
    EXPECT_FALSE (item.getItem().isEnabled);
    EXPECT_TRUE (ids.empty());

    ASSERT_NE (shared->getNewListing (nullptr), nullptr);
    const auto listed = build (ids);
    // After the walk, the top level has one submenu per bank and every preset gets an id. Ids run
    // in listing order from firstPresetId, so with 100 presets per bank, firstPresetId + 100 is
    // Bank 2/P 1.
    EXPECT_EQ (listed.getNumItems(), LargeLibraryFixture::banks);
    EXPECT_EQ ((int) ids.size(), LargeLibraryFixture::banks * LargeLibraryFixture::presetsPerBank);
    EXPECT_EQ (ids.at (PopupMenuPresets::firstPresetId + 100), library.path ("Bank 2/P 1.vyreq"));
}

TEST (PresetLibrary, SavesRenamesAndDeletesThroughThePlugInShowInTheNextStepAtOnce)
{
    LargeLibraryFixture library;
    const auto shared = PresetLibrary::forFolder (library.root, presetFileNameExtension);
    ASSERT_NE (shared->getNewListing (nullptr), nullptr);
    const auto directory = library.directory();

    // Saved through the processor.
    {
        VyrCore processor;
        // The save happens inside a scope, so the processor is gone before the step, which must
        // still see P 99b right after P 99.
        ASSERT_TRUE (processor.savePreset (library.path ("Bank 1/P 99b.vyreq")).wasOk());
    }
    EXPECT_EQ (stepFrom (directory, library.path ("Bank 1/P 99.vyreq"), 1), library.path ("Bank 1/P 99b.vyreq"));

    // Renamed and deleted in the browser.
    juce::Component parent;
    parent.setSize (1600, 900);
    RecordingPresetBrowser processor;
    processor.directory = directory;
    VyrPropertiesBase properties;
    VyrPresetBrowserComponent browser (parent, processor, properties, directory);
    browser.showInParent();
    // Waits for the browser's scan, then runs its timer once so the browser takes the scan up
    // before any row is selected.
    CatalogueFixture::waitForScan (*browser.presetListBox);
    browser.timerCallback();

    // Selecting a row loads it through the recording browser; the assertion confirms the load
    // reached the processor before the edits that follow.
    const auto selectFile = [&] (const juce::String& path)
    {
        browser.presetListBox->selectRowOfFile (path);
        browser.presetListBox->dispatchPendingMessages();
        ASSERT_EQ (processor.programPath, path);
    };

    selectFile (library.path ("Bank 3/P 50.vyreq"));
    browser.nameEditor.setText ("Renamed", true);
    editor_test::deliverPendingMessages();
    // After P 50 is renamed to Renamed, P 49 steps to P 51, and Renamed, which sorts after every P
    // name, follows P 100.
    pressMomentary (*browser.saveButton);
    ASSERT_TRUE (juce::File (library.path ("Bank 3/Renamed.vyreq")).existsAsFile());
    EXPECT_EQ (stepFrom (directory, library.path ("Bank 3/P 49.vyreq"), 1), library.path ("Bank 3/P 51.vyreq"));
    EXPECT_EQ (stepFrom (directory, library.path ("Bank 3/P 100.vyreq"), 1), library.path ("Bank 3/Renamed.vyreq"));

    selectFile (library.path ("Bank 3/P 51.vyreq"));
    pressMomentary (*browser.deleteButton);
    ASSERT_NE (browser.deleteDialog, nullptr);
    // Button 1 of the dialog confirms the deletion. P 51 leaves the listing at once, so P 49 steps
    // to P 52.
    pressMomentary (*browser.deleteDialog->getButtons()[1]);
    ASSERT_FALSE (juce::File (library.path ("Bank 3/P 51.vyreq")).exists());
    EXPECT_EQ (stepFrom (directory, library.path ("Bank 3/P 49.vyreq"), 1), library.path ("Bank 3/P 52.vyreq"));
}

// Checks that changes reported while a walk is running are kept in the listing that walk returns,
// even for a folder the walk has already read.
TEST (PresetLibrary, SavesRenamesAndDeletesMadeDuringAWalkOutliveThatWalk)
{
    const auto root = makeUniqueTemporaryFolder ("vyreq-walk-race");
    const auto write = [&root] (const juce::String& relative)
    {
        const auto file = root.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<vyr/>");
        return file;
    };

    const auto deleted = write ("Deleted.vyreq"), renamed = write ("Old name.vyreq");
    write ("Bank/Kept.vyreq");
    const auto saved = root.getChildFile ("Saved.vyreq"), newName = root.getChildFile ("New name.vyreq");
    const auto library = PresetLibrary::forFolder (root, presetFileNameExtension);
    ASSERT_NE (library->getNewListing (nullptr), nullptr);

    // The walk asks before each folder: the second time, it has read the top folder already.
    int asked = 0;
    const auto listing = library->getNewListing ([&]
    {
        // On the second call the changes are made on disk and each one is reported: a save as
        // presetWritten, a delete as presetRemoved, and a rename as the removal of the old name
        // followed by a write of the new one.
        if (++asked == 2)
        {
            write ("Saved.vyreq");
            PresetLibrary::presetWritten (saved);
            deleted.deleteFile();
            PresetLibrary::presetRemoved (deleted);
            renamed.moveFileTo (newName);
            PresetLibrary::presetRemoved (renamed);
            PresetLibrary::presetWritten (newName);
        }

        // With false returned on every call, the walk completes and returns a listing, as the
        // assertion below checks.
        return false;
    });

    ASSERT_NE (listing, nullptr);
    ASSERT_GE (asked, 2);
    // Neither Deleted nor Old name appears. Bank/Kept comes first in the flat list, and the top
    // folder holds New name before Saved.
    const juce::Array<juce::File> expected { root.getChildFile ("Bank/Kept.vyreq"), newName, saved };
    EXPECT_EQ (listing->files, expected);
    EXPECT_EQ (listing->folders.front().presetFiles, (juce::Array<juce::File> { newName, saved }));

    root.deleteRecursively (false);
}

// A folder two levels deep, created after the walk and saved into, must still get its own nested
// submenus.
TEST (PresetLibrary, ASaveIntoANewSubFolderOfALargeLibraryShowsInTheMenu)
{
    LargeLibraryFixture library;
    const auto shared = PresetLibrary::forFolder (library.root, presetFileNameExtension);
    ASSERT_NE (shared->getNewListing (nullptr), nullptr);

    {
        VyrCore processor;
        // The folders are made directly on disk; only the save goes through the processor.
        ASSERT_TRUE (library.root.getChildFile ("Bank 1/New/Deeper").createDirectory().wasOk());
        ASSERT_TRUE (processor.savePreset (library.path ("Bank 1/New/Deeper/Mine.vyreq")).wasOk());
    }

    std::map<int, juce::String> ids;
    juce::PopupMenu menu;
    int folders = 0, items = 0;
    PopupMenuPresets::addFilesToMenu (&menu, ids, library.directory(), "vyreq", {}, folders, items);

    // Finds a direct submenu by its text and returns nullptr when none matches, which the
    // assertions below turn into a failure.
    const auto subMenu = [] (const juce::PopupMenu& parent, const juce::String& name) -> const juce::PopupMenu*
    {
        for (juce::PopupMenu::MenuItemIterator item (parent); item.next();)
            if (item.getItem().text == name)
                return item.getItem().subMenu.get();

        return nullptr;
    };

    const auto* bank = subMenu (menu, "Bank 1");
    ASSERT_NE (bank, nullptr);
    // The new folder goes after the presets, among the sub-folders as a walk lists them.
    const auto* fresh = subMenu (*bank, "New");
    ASSERT_NE (fresh, nullptr);
    const auto* deeper = subMenu (*fresh, "Deeper");
    ASSERT_NE (deeper, nullptr);
    // Deeper holds a single preset, shown by name without its extension and mapped back to its
    // full path through the ids map.
    juce::PopupMenu::MenuItemIterator item (*deeper);
    ASSERT_TRUE (item.next());
    EXPECT_EQ (item.getItem().text, "Mine");
    EXPECT_EQ (ids.at (item.getItem().itemID), library.path ("Bank 1/New/Deeper/Mine.vyreq"));
}

// The list box is handed the shared library instead of walking the folder itself. Its catalogue
// follows the walk's order from Bank 1/P 1 to Bank 21/P 100.
TEST (PresetLibrary, TheBrowserScansALargeLibraryFromTheSharedWalk)
{
    LargeLibraryFixture library;
    VyrPresetListBox list (1.0f, library.directory());

    list.loadLibrary (PresetLibrary::forFolder (library.root, presetFileNameExtension));
    CatalogueFixture::waitForScan (list);

    ASSERT_EQ (list.allPresets.size(), LargeLibraryFixture::banks * LargeLibraryFixture::presetsPerBank);
    EXPECT_EQ (list.allPresets.getFirst().filePath, library.path ("Bank 1/P 1.vyreq"));
    EXPECT_EQ (list.allPresets.getLast().filePath, library.path ("Bank 21/P 100.vyreq"));
}

//==============================================================================
class PresetLibraryInEditorTest : public editor_test::EditorFixture
{
};

TEST_F (PresetLibraryInEditorTest, AnArrowPressedWhileTheLibraryIsListedIsNotLost)
{
    LargeLibraryFixture library;
    // Points the editor at the large library before it opens, so that opening starts the walk.
    processor.properties->setProperty (processor.properties->specialPresetsDirectoryKey, library.root.getFullPathName());
    openEditor();
    auto& strip = *editor_test::childOf<ToolbarComponent> (panel(), "toolbar").presetStrip;

    // The editor started the walk; the press may come before it ends.
    pressMomentary (*strip.nextButton);
    // The next press came before the walk was known to be done. Finishing the walk here and then
    // ticking the strip's timer twice must still carry out that press, and with nothing loaded it
    // lands on the first preset.
    ASSERT_NE (PresetLibrary::forFolder (library.root, presetFileNameExtension)->getNewListing (nullptr), nullptr);
    strip.timerCallback();
    strip.timerCallback();

    EXPECT_EQ (processor.getProgramFullPath(), library.path ("Bank 1/P 1.vyreq"));
    EXPECT_EQ (processor.getProgramNameInternal(), "P 1");
}
