/*
 * Exercises VyrPresetListBox on temporary preset trees. A background scan of the files found by
 * ChangePresetUtil::findPresetFiles fills allPresets in load order, and searchFor with the filter
 * fields rebuilds visiblePresets from it. cellClicked, setFavourite and sortOrderChanged then act
 * on those rows. Favourites live in a favorite.txt in the root, and each star change rewrites only
 * its own lines, so entries that other instances wrote survive. Later tests cover overlapping
 * scans, zoom-dependent table metrics, the installed factory bank and special files that could
 * block a read.
 */
#include "../FinishesWithin.h"
#include "CatalogueFixture.h"
#include "HostileTreeFixture.h"
#include "ScopedFileSizeLimit.h"
#include "../ScopedTemporaryHome.h"
#include "core/VyrProperties.h"
#include "presets/PresetDataSorter.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Collects presetName of each record in array order, so comparing two results checks both
// membership and order.
juce::StringArray namesOf (const juce::Array<PresetData>& records)
{
    juce::StringArray names;

    for (const auto& record : records)
        names.add (record.presetName);

    return names;
}
} // namespace

TEST (VyrPresetListBox, ScanListsPresetsInNaturalPathOrderWithFolderDefaultsAndMetadata)
{
    const CatalogueFixture tree;
    // The root ends with a slash here, yet the relative folders expected below start without one.
    VyrPresetListBox list (1.0f, tree.root.getFullPathName() + "/");
    CatalogueFixture::scan (list, tree.root);

    struct Expected
    {
        const char* name;
        const char* folder;
        const char* soundbank;
        const char* sortKey;
        juce::StringArray tags;
        const char* author;
        const char* favouriteKey;
    };

    // Rows follow natural path order, so Kick 2 comes before Kick 10. Top, the only file directly
    // in the root, has folder "." and an empty soundbank. In each row the favourite key is
    // soundbank, first tag (empty when none) and name joined by single spaces: "Drums" + " " + ""
    // + " " + "Kick 2" gives "Drums  Kick 2". Meta's soundbank, tags and author differ from its
    // Mix folder's defaults, which Empty bank shows, so they come from the preset itself.
    const Expected expected[] = {
        { "Deep", "A/B/C", "A B", "B", { "C" }, "", "A B C Deep" },
        { "Wide", "Basic/Stereo", "Basic", "Basic", { "Stereo" }, "", "Basic Stereo Wide" },
        { "Broken", "Drums", "Drums", "Drums", { "" }, "", "Drums  Broken" },
        { "Kick 2", "Drums", "Drums", "Drums", { "" }, "", "Drums  Kick 2" },
        { "Kick 10", "Drums", "Drums", "Drums", { "" }, "", "Drums  Kick 10" },
        { "Empty bank", "Mix", "Mix", "Mix", {}, "", "Mix  Empty bank" },
        { "Meta", "Mix", "custom", "custom", { "drum", "", "loop" }, "Ann", "custom drum Meta" },
        { "Top", ".", "", "", { "" }, "", "  Top" },
        { "One letter", "X", "X", "X", { "" }, "", "X  One letter" },
    };

    // The sizes mean nothing until the scan has finished, so a failure here stops the test instead
    // of reporting every row.
    ASSERT_TRUE (list.scanFinished);
    ASSERT_EQ (list.allPresets.size(), (int) std::size (expected));
    // With no filter set, the visible rows are the whole catalogue in the same order.
    EXPECT_EQ (namesOf (list.visiblePresets), namesOf (list.allPresets));

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        const auto& e = expected[i];
        const auto& record = list.allPresets.getReference (i);
        SCOPED_TRACE (e.name);
        // loadIndex numbers the records in the order allPresets holds them.
        EXPECT_EQ (record.loadIndex, i);
        EXPECT_EQ (record.presetName, e.name);
        EXPECT_EQ (record.relativeFolder, e.folder);
        EXPECT_EQ (record.soundbank, e.soundbank);
        EXPECT_EQ (record.bankSortKey, e.sortKey);
        EXPECT_EQ (record.tags, e.tags);
        EXPECT_EQ (record.author, e.author);
        EXPECT_EQ (record.getUniqueString(), e.favouriteKey);
        EXPECT_TRUE (juce::File (record.filePath).existsAsFile());
    }
}

TEST (VyrPresetListBox, FindsPresetExtensionInAnyCaseAndNothingElse)
{
    const CatalogueFixture tree;
    // True searches sub-folders: nine files match, and upper-case "VYREQ" counts while "notes.txt"
    // does not.
    const auto files = ChangePresetUtil::findPresetFiles (tree.root, true);

    EXPECT_EQ (files.size(), 9);
    EXPECT_TRUE (files.contains (tree.root.getChildFile ("Basic/Stereo/Wide.VYREQ")));
    EXPECT_FALSE (files.contains (tree.root.getChildFile ("Drums/notes.txt")));
    // With false, only files directly in the root count, here Top alone; a missing directory gives
    // an empty list.
    EXPECT_EQ (ChangePresetUtil::findPresetFiles (tree.root, false), juce::Array<juce::File> { tree.root.getChildFile ("Top.vyreq") });
    EXPECT_TRUE (ChangePresetUtil::findPresetFiles (tree.root.getChildFile ("missing"), true).isEmpty());
}

TEST (VyrPresetListBox, FavouritesAreMatchedExactlyAndAStarClickChangesOnlyItsLines)
{
    const CatalogueFixture tree;
    const auto favourites = tree.write ("favorite.txt", "");
    // The text mixes case, a blank line, a foreign entry and LF endings. A line marks a preset
    // only by an exact match, either of its root-relative path ("/Drums/Kick 10.vyreq") or of its
    // favourite key ("A B C Deep"). So the all-lower "drums  KICK 2" marks nothing.
    favourites.replaceWithText ("drums  KICK 2\r\n\r\nnobody here\n/Drums/Kick 10.vyreq\nA B C Deep", false, false, nullptr);

    VyrPresetListBox list (1.0f, tree.root.getFullPathName());
    CatalogueFixture::scan (list, tree.root);

    juce::StringArray marked;
    for (const auto& record : list.allPresets)
        if (record.isFavorite)
            marked.add (record.presetName);
    EXPECT_EQ (marked, juce::StringArray ({ "Deep", "Kick 10" }));

    // Star of "Top" (row 7) on, star of "Deep" (row 0) off.
    list.cellClicked (7, VyrPresetListBox::favouriteColumn, CatalogueFixture::anyMouseEvent (list));
    list.cellClicked (0, VyrPresetListBox::favouriteColumn, CatalogueFixture::anyMouseEvent (list));
    list.cellClicked (3, VyrPresetListBox::nameColumn, CatalogueFixture::anyMouseEvent (list)); // not the star: nothing

    // The flag changes in visiblePresets and in allPresets alike.
    EXPECT_TRUE (list.visiblePresets[7].isFavorite);
    EXPECT_TRUE (list.allPresets[7].isFavorite);
    EXPECT_FALSE (list.allPresets[0].isFavorite);
    EXPECT_FALSE (list.allPresets[3].isFavorite);
    // Only the clicked stars' lines change; a line this catalogue does not know may be another instance's.
    EXPECT_EQ (favourites.loadFileAsString(), "drums  KICK 2\r\nnobody here\r\n/Drums/Kick 10.vyreq\r\n/Top.vyreq");

    // Row 4 is Kick 10 and row 7 is Top, both starred now. These clicks remove their two lines and
    // leave only lines no record here matches.
    for (int row : { 4, 7 })
        list.cellClicked (row, VyrPresetListBox::favouriteColumn, CatalogueFixture::anyMouseEvent (list));
    EXPECT_EQ (favourites.loadFileAsString(), "drums  KICK 2\r\nnobody here");
}

TEST (VyrPresetListBox, StarsSetByTwoInstancesAreBothKept)
{
    const CatalogueFixture tree;
    const auto favourites = tree.write ("favorite.txt", "");

    // Two list boxes over one root share one favorite.txt.
    VyrPresetListBox first (1.0f, tree.root.getFullPathName()), second (1.0f, tree.root.getFullPathName());
    CatalogueFixture::scan (first, tree.root);
    CatalogueFixture::scan (second, tree.root);

    // Each instance stars one preset, then the first unstars its own again: the second's star stays.
    first.cellClicked (7, VyrPresetListBox::favouriteColumn, CatalogueFixture::anyMouseEvent (first));
    second.cellClicked (0, VyrPresetListBox::favouriteColumn, CatalogueFixture::anyMouseEvent (second));
    // The second write keeps the first's line, so a write starts from the file's current lines
    // rather than from the instance's own stars.
    EXPECT_EQ (favourites.loadFileAsString(), "/Top.vyreq\r\n/A/B/C/Deep.vyreq");

    first.cellClicked (7, VyrPresetListBox::favouriteColumn, CatalogueFixture::anyMouseEvent (first));
    EXPECT_EQ (favourites.loadFileAsString(), "/A/B/C/Deep.vyreq");
}

TEST (VyrPresetListBox, AFailedFavouritesWriteKeepsTheOldFileAndSaysSo)
{
    const CatalogueFixture tree;
    const auto favourites = tree.write ("favorite.txt", "Drums  Kick 2");

    VyrPresetListBox list (1.0f, tree.root.getFullPathName());
    CatalogueFixture::scan (list, tree.root);

    juce::Result result = juce::Result::ok();
    {
        // The limit holds only inside this block, so the checks below read the file without it.
        const ScopedFileSizeLimit limit (8);
        result = list.setFavourite (list.allPresets[7], true);
    }

    // setFavourite reports the failed write through its Result. The previous contents stay whole,
    // and no ".vyr-*" temporary file is left in the root.
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (favourites.loadFileAsString(), "Drums  Kick 2");
    EXPECT_EQ (tree.root.findChildFiles (juce::File::findFiles, false, ".vyr-*").size(), 0) << "no temporary file left";
}

TEST (VyrPresetListBox, FiltersCombineWithAndAndMatchIgnoringCase)
{
    const CatalogueFixture tree;
    // Broken and Meta are starred through their favourite keys.
    tree.write ("favorite.txt", "Drums  Broken\r\ncustom drum Meta");

    VyrPresetListBox list (1.0f, tree.root.getFullPathName());
    CatalogueFixture::scan (list, tree.root);

    struct Case
    {
        const char* what;
        bool favouritesOnly;
        juce::StringArray soundbanks;
        juce::StringArray tags;
        const char* text;
        juce::StringArray expected;
    };

    // Conditions of different kinds must all hold, while several soundbanks or several tags each
    // widen the match. "Basic" with "loop" finds nothing, since Wide has no loop tag and Meta is
    // not in Basic. Text matches names ignoring case: among the favourites, "et" finds only Meta.
    // A folder name that is no tag matches nothing.
    const Case cases[] = {
        { "nothing", false, {}, {}, "", { "Deep", "Wide", "Broken", "Kick 2", "Kick 10", "Empty bank", "Meta", "Top", "One letter" } },
        { "name ignoring case", false, {}, {}, "KICK", { "Kick 2", "Kick 10" } },
        { "soundbank ignoring case", false, { "DRUMS" }, {}, "", { "Broken", "Kick 2", "Kick 10" } },
        { "two soundbanks", false, { "drums", "A B" }, {}, "", { "Deep", "Broken", "Kick 2", "Kick 10" } },
        { "any tag", false, {}, { "stereo", "LOOP" }, "", { "Wide", "Meta" } },
        { "soundbank and tag", false, { "Basic" }, { "loop" }, "", {} },
        { "favourites", true, {}, {}, "", { "Broken", "Meta" } },
        { "favourites and text", true, {}, {}, "et", { "Meta" } },
        { "folder is not a tag", false, {}, { "Drums" }, "", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The fields are set directly; searchFor then rebuilds visiblePresets from all of them,
        // and getNumRows follows that list.
        list.showFavouritesOnly = c.favouritesOnly;
        list.selectedSoundbanks = c.soundbanks;
        list.selectedTags = c.tags;
        list.searchFor (c.text);
        EXPECT_EQ (namesOf (list.visiblePresets), c.expected);
        EXPECT_EQ (list.getNumRows(), c.expected.size());
    }
}

TEST (VyrPresetListBox, SortingOrdersRowsAndFilteringRestoresScanOrder)
{
    const CatalogueFixture tree;
    // Kick 10 and One letter are the favourites for the star-column sort.
    tree.write ("favorite.txt", "X  One letter\r\nDrums  Kick 10");

    VyrPresetListBox list (1.0f, tree.root.getFullPathName());
    CatalogueFixture::scan (list, tree.root);

    // The name sort is natural, so Kick 2 precedes Kick 10.
    list.sortOrderChanged (VyrPresetListBox::nameColumn, true);
    EXPECT_EQ (namesOf (list.visiblePresets),
               juce::StringArray ({ "Broken", "Deep", "Empty bank", "Kick 2", "Kick 10", "Meta", "One letter", "Top", "Wide" }));

    list.sortOrderChanged (VyrPresetListBox::nameColumn, false);
    EXPECT_EQ (list.visiblePresets.getFirst().presetName, "Wide");

    // In either direction the two favourites fill the first two rows. Their order between
    // themselves is not checked, hence the sort before comparing.
    for (const bool forwards : { true, false })
    {
        list.sortOrderChanged (VyrPresetListBox::favouriteColumn, forwards);
        juce::StringArray firstTwo { list.visiblePresets[0].presetName, list.visiblePresets[1].presetName };
        firstTwo.sort (true);
        EXPECT_EQ (firstTwo, juce::StringArray ({ "Kick 10", "One letter" }));
    }

    // A/B/C shows B in the soundbank column but sorts by "A B": before "Basic".
    list.sortOrderChanged (VyrPresetListBox::soundbankColumn, true);
    // Top comes first, its soundbank being empty.
    EXPECT_EQ (list.visiblePresets[0].presetName, "Top");
    EXPECT_EQ (list.visiblePresets[1].presetName, "Deep");

    // An empty search rebuilds the rows in scan order, dropping the column sort.
    list.searchFor ({});
    EXPECT_EQ (namesOf (list.visiblePresets), namesOf (list.allPresets));
}

TEST (VyrPresetListBox, BanksAndTagsForTheChips)
{
    const CatalogueFixture tree;
    // A preset written under "DRUMS" must not produce a second Drums bank.
    tree.write ("DRUMS/Other case.vyreq", "<vyr/>");

    VyrPresetListBox list (1.0f, tree.root.getFullPathName());
    CatalogueFixture::scan (list, tree.root);

    juce::StringArray names, keys;
    // getBanks fills two parallel arrays, keys and display names, ordered by key ignoring case;
    // Top's empty soundbank gives no entry.
    list.getBanks (names, keys);
    EXPECT_EQ (keys, juce::StringArray ({ "B", "Basic", "custom", "Drums", "Mix" }));
    EXPECT_EQ (names, juce::StringArray ({ "A B", "Basic", "custom", "Drums", "Mix" }));
    // Tags come sorted ignoring case, with no empty tag.
    EXPECT_EQ (list.getTags(), juce::StringArray ({ "drum", "loop", "Stereo" }));
}

TEST (VyrPresetListBox, AScanStartedWhileOneRunsGivesOnlyTheNewResult)
{
    const CatalogueFixture tree;
    // 400 extra presets make the first scan long enough that the second loadList starts while it
    // runs.
    for (int i = 0; i < 400; ++i)
        tree.write ("Many/Preset " + juce::String (i) + ".vyreq", R"(<vyr author="x"/>)");

    VyrPresetListBox list (1.0f, tree.root.getFullPathName());
    const auto everything = ChangePresetUtil::findPresetFiles (tree.root, true);

    for (int round = 0; round < 5; ++round)
    {
        list.loadList (everything);
        // This scan of Drums alone replaces the running one; after waitForScan, only its three
        // records may be present.
        list.loadList (ChangePresetUtil::findPresetFiles (tree.root.getChildFile ("Drums"), false));
        CatalogueFixture::waitForScan (list);

        SCOPED_TRACE (round);
        EXPECT_EQ (namesOf (list.allPresets), juce::StringArray ({ "Broken", "Kick 2", "Kick 10" }));
        EXPECT_TRUE (list.stagingAll.isEmpty()) << "taken over whole: nothing of the first scan is left to show later";
    }

    // A list box closed in the middle of a scan stops it rather than waiting for the folder.
    auto closing = std::make_unique<VyrPresetListBox> (1.0f, tree.root.getFullPathName());
    closing->loadList (everything);
    // The list is destroyed while the scan of every file is still going.
    closing.reset();
}

TEST (VyrPresetListBox, TableScalesWithTheBrowserZoom)
{
    // At zoom 1.44 the row and header heights come out at 46 and 72 pixels. The path need not
    // exist, since nothing is scanned.
    VyrPresetListBox list (1.44f, "/nonexistent");
    list.setSize (400, 300);

    EXPECT_EQ (list.table.getRowHeight(), 46);
    EXPECT_EQ (list.table.getHeaderHeight(), 72);

    // The columns share the width beside the 28-pixel scroll bar; below their minimum widths
    // (57, 144, 172 and 72 pixels) they keep those and the table scrolls.
    const struct { int width; int star, name, tags, soundbank; } cases[] = {
        { 400, 57, 144, 172, 72 },
        { 830, 57, 344, 172, 229 },
    };

    // At 400, the minimums 57 + 144 + 172 + 72 = 445 exceed the 400 - 28 = 372 available, so every
    // column stays at its minimum. At 830, the 802 available are filled exactly as 57 + 344 + 172
    // + 229: star and tags stay at their minimums while name and soundbank grow.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        list.setSize (c.width, 300);
        auto& header = list.table.getHeader();
        EXPECT_EQ (header.getColumnWidth (VyrPresetListBox::favouriteColumn), c.star);
        EXPECT_EQ (header.getColumnWidth (VyrPresetListBox::nameColumn), c.name);
        EXPECT_EQ (header.getColumnWidth (VyrPresetListBox::tagsColumn), c.tags);
        EXPECT_EQ (header.getColumnWidth (VyrPresetListBox::soundbankColumn), c.soundbank);
    }
}

TEST (VyrPresetListBox, EachTagChipOfTheFactoryBankFindsEveryPresetOfItsFolders)
{
    const ScopedTemporaryHome home;
    VyrProperties settings; // installs the factory bank into the new presets directory
    const juce::File root (settings.getDefaultPresetDirectory());
    VyrPresetListBox list (1.0f, root.getFullPathName());
    CatalogueFixture::scan (list, root);
    // The installed factory bank holds 129 presets.
    ASSERT_EQ (list.allPresets.size(), 129);

    // A record's top folder is the first component of relativeFolder.
    const auto topFolderOf = [] (const PresetData& record) { return record.relativeFolder.upToFirstOccurrenceOf ("/", false, false); };

    // For each chip, the expected list is built from allPresets, so the visible rows must also
    // keep scan order.
    for (const auto& tag : list.getTags())
    {
        SCOPED_TRACE (tag);
        list.selectedTags = juce::StringArray (tag);
        list.searchFor ({});

        // The folders the chip reaches: it must show every preset filed there.
        std::set<juce::String> folders;
        for (const auto& record : list.visiblePresets)
            folders.insert (topFolderOf (record));

        juce::StringArray expected;
        for (const auto& record : list.allPresets)
            if (folders.count (topFolderOf (record)) > 0)
                expected.add (record.presetName);

        EXPECT_EQ (namesOf (list.visiblePresets), expected);
    }
}

TEST (VyrPresetListBox, SpecialFilesNeitherStallTheScanNorItsStop)
{
    using namespace std::chrono_literals;
    // Both objects are shared, so the lambdas below, which copy the pointers, keep them alive for
    // as long as the lambdas exist.
    auto tree = std::make_shared<HostileTreeFixture>();
    auto list = std::make_shared<VyrPresetListBox> (1.0f, tree->root.getFullPathName());

    // As if the files had become a FIFO and a device link between the listing and the scan.
    list->loadList ({ tree->root.getChildFile ("Pipes/Wait.vyreq"), tree->root.getChildFile ("Zero.vyreq"), tree->root.getChildFile ("Good.vyreq") });
    // handleUpdateNowIfNeeded delivers the scan's pending result on this thread before the count
    // is read.
    ASSERT_TRUE (finishesWithin (60s, [list] { while (list->isScanRunning()) std::this_thread::sleep_for (5ms); }));
    list->handleUpdateNowIfNeeded();
    // All three listed files become records, the special ones included.
    EXPECT_EQ (list->allPresets.size(), 3);

    // A stop while a scan runs is a request the thread honours; it never has to be killed.
    list->loadList ({ tree->root.getChildFile ("Pipes/Wait.vyreq"), tree->root.getChildFile ("Good.vyreq") });
    // clearCatalogue returns only once the running scan has stopped, which isScanRunning then
    // confirms.
    ASSERT_TRUE (finishesWithin (60s, [list] { list->clearCatalogue(); }));
    EXPECT_FALSE (list->isScanRunning());
}
