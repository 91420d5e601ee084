/*
 * Runs three walks of a HostileTreeFixture's presets tree: the stepping and catalogue finder, the
 * presets menu builder and PresetFolderLister::listTree. finishesWithin bounds each one, so a walk
 * that hangs fails the test rather than stalling it. The results are sorted by path and compared
 * with the fixture's list. Other cases check that the lister reports the names it skips, lists a
 * folder only once when a link reaches it again, and that parsing special files ends with nullptr.
 */
#include "files/PresetFolderLister.h"

#include "../FinishesWithin.h"
#include "../presets/HostileTreeFixture.h"
#include "core/VyrStateDocument.h"
#include "presets/ChangePresetUtil.h"
#include "presets/PopupMenuPresets.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace std::chrono_literals;

/** Generous: each walk below takes milliseconds; today's framework walk never ends on the cycle. */
constexpr auto walkLimit = 60s;

juce::String relativeInPathOrder (juce::Array<juce::File> files, const juce::File& root)
{
    // Sorting gives one fixed order, so walks that visit files in different orders yield the same
    // string.
    PresetFolderLister::sortByPath (files);
    juce::StringArray relative;

    for (const auto& file : files)
        relative.add (file.getRelativePathFrom (root));

    return relative.joinIntoString (" ");
}

/** Every walk of the presets directory, as its caller runs it. */
const struct PresetWalk
{
    const char* name;
    juce::Array<juce::File> (*run) (const juce::File& root);
} presetWalks[] {
    { "stepping and catalogue", [] (const juce::File& root) { return ChangePresetUtil::findPresetFiles (root, true); } },
    { "presets menu", [] (const juce::File& root)
      {
          juce::PopupMenu menu;
          std::map<int, juce::String> ids;
          int folders = 0, items = 0;
          // The menu builder fills ids with an id for each preset path. The files are rebuilt from
          // those paths, and their order is fixed by the sort above.
          PopupMenuPresets::addFilesToMenu (&menu, ids, root.getFullPathName(), "vyreq", {}, folders, items);

          juce::Array<juce::File> files;
          for (const auto& [id, path] : ids)
              files.add (juce::File (path));
          return files;
      } },
    { "lister", [] (const juce::File& root) { return PresetFolderLister (presetFileNameExtension).listTree (root); } },
};
} // namespace

TEST (PresetFolderLister, EveryWalkListsEachRegularPresetOnceAndEnds)
{
    for (const auto& walk : presetWalks)
    {
        SCOPED_TRACE (walk.name);
        // Held by shared pointers captured by value, so the walk's lambda keeps the tree and its
        // result alive for as long as it runs.
        auto tree = std::make_shared<HostileTreeFixture>();
        auto listed = std::make_shared<juce::String>();

        // Names that are not UTF-8 corrupt the heap of the framework's walk; the cycle and the FIFOs
        // make it endless.
        ASSERT_TRUE (finishesWithin (walkLimit, [tree, listed, run = walk.run] { *listed = relativeInPathOrder (run (tree->root), tree->root); }));
        EXPECT_EQ (*listed, HostileTreeFixture::presetFiles);
    }
}

TEST (PresetFolderLister, NamesThatAreNotUtf8AreSkippedAndReported)
{
    HostileTreeFixture tree;
    PresetFolderLister lister (presetFileNameExtension);
    [[maybe_unused]] const auto files = lister.listTree (tree.root);

    // Both lists are sorted because the walk's order is not fixed; skipped names appear with their
    // bytes written as escapes, as the expected paths show.
    auto skipped = lister.getSkippedNames();
    skipped.sort (false);
    juce::StringArray expected { tree.path ("\\xC0\\x80" + juce::String::repeatedString ("n", 200) + ".vyreq"), tree.path ("Sub/Caf\\xE9.vyreq") };
    expected.sort (false);
    EXPECT_EQ (skipped, expected);

    juce::StringArray catalogueSkipped;
    // The catalogue finder fills an optional list of skipped names and must find the same two.
    [[maybe_unused]] const auto catalogue = ChangePresetUtil::findPresetFiles (tree.root, true, presetFileNameExtension, &catalogueSkipped);
    EXPECT_EQ (catalogueSkipped.size(), 2);
}

TEST (PresetFolderLister, AFolderReachedAgainThroughALinkIsNotListedTwice)
{
    HostileTreeFixture tree;
    PresetFolderLister lister (presetFileNameExtension);

    EXPECT_EQ (lister.listFolder (tree.root.getChildFile ("A")).presetFiles, juce::Array<juce::File> { tree.root.getChildFile ("A/One.vyreq") });
    // Depends on the call above: B/a1 links back to A, which this same lister has already listed.
    EXPECT_TRUE (lister.listFolder (tree.root.getChildFile ("B/a1")).presetFiles.isEmpty()) << "A again, through a link";
    // A folder that does not exist gives no subfolders rather than an error.
    EXPECT_TRUE (lister.listFolder (tree.root.getChildFile ("missing")).subFolders.isEmpty());
}

TEST (PresetFolderLister, SpecialFilesAreNeverRead)
{
    auto tree = std::make_shared<HostileTreeFixture>();

    for (const auto* name : { "default.vyreq", "Pipes/Wait.vyreq", "Zero.vyreq" })
    {
        SCOPED_TRACE (name);
        auto parsed = std::make_shared<bool> (true);

        // A FIFO blocks an ordinary open for ever; /dev/zero never ends.
        ASSERT_TRUE (finishesWithin (walkLimit, [tree, parsed, name] { *parsed = VyrStateDocument::parseFile (tree->root.getChildFile (name)) != nullptr; }));
        EXPECT_FALSE (*parsed);
    }
}
