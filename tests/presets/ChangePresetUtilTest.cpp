/*
 * Checks ChangePresetUtil's listing and stepping over the tree PresetTreeFixture builds.
 * findPresetFiles is read for its order and depth. nextPreset is driven through a
 * RecordingProcessor: its directory and programPath give the current state, and its loaded list
 * records each preset it is asked to load.
 */
#include "presets/ChangePresetUtil.h"

#include "PresetTreeFixture.h"
#include "RecordingProcessor.h"

#include <gtest/gtest.h>

// Natural order compares digit runs as numbers, so 2.vyreq comes before 10.vyreq rather than after
// it as plain text order would put it.
TEST (ChangePresetUtil, PathOrderIsNaturalCaseInsensitiveAndStable)
{
    PresetTreeFixture tree;

    juce::StringArray relative;
    // Relative paths keep the expected string the same wherever the temporary root lies.
    for (const auto& file : ChangePresetUtil::findPresetFiles (tree.root, true))
        relative.add (file.getRelativePathFrom (tree.root));

    // The link loop adds nothing; a and A differ only in case and keep one fixed order.
    EXPECT_EQ (relative.joinIntoString (" "), "2.vyreq 10.vyreq Drums/Deep/Sub.vyreq Drums/Kick.vyreq Drums/Snare.vyreq Mix/A.vyreq Mix/a.vyreq");

    juce::StringArray flat;
    for (const auto& file : ChangePresetUtil::findPresetFiles (tree.root, false))
        flat.add (file.getFileName());
    // With recursion off, only the top-level files are listed.
    EXPECT_EQ (flat.joinIntoString (" "), "2.vyreq 10.vyreq");
}

TEST (ChangePresetUtil, NextPresetStepsWithoutWrapping)
{
    PresetTreeFixture tree;

    // An empty current path means no program is loaded, and an empty expected path means nothing
    // may be loaded; stepping stops at either end of the list instead of wrapping.
    const struct { const char* name; juce::String current; bool recursive; int step; juce::String expected; } cases[] = {
        { "next from a top-level file", tree.path ("2.vyreq"), true, 1, tree.path ("10.vyreq") },
        { "into a sub-folder", tree.path ("10.vyreq"), true, 1, tree.path ("Drums/Deep/Sub.vyreq") },
        { "previous", tree.path ("Drums/Kick.vyreq"), true, -1, tree.path ("Drums/Deep/Sub.vyreq") },
        { "next on the last does nothing", tree.path ("Mix/a.vyreq"), true, 1, {} },
        { "previous on the first does nothing", tree.path ("2.vyreq"), true, -1, {} },
        { "no current file: next loads the first", {}, true, 1, tree.path ("2.vyreq") },
        { "no current file: previous does nothing", {}, true, -1, {} },
        { "a file outside the folder counts as none", "/elsewhere/x.vyreq", true, 1, tree.path ("2.vyreq") },
        { "case-only difference matches ignoring case", tree.path ("DRUMS/KICK.VYREQ"), true, 1, tree.path ("Drums/Snare.vyreq") },
        { "twins by case: A steps to a", tree.path ("Mix/A.vyreq"), true, 1, tree.path ("Mix/a.vyreq") },
        { "twins by case: a steps back to A", tree.path ("Mix/a.vyreq"), true, -1, tree.path ("Mix/A.vyreq") },
        { "not recursive: the last top-level file", tree.path ("10.vyreq"), false, 1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingProcessor processor;
        processor.directory = tree.directory();
        processor.programPath = c.current;

        ChangePresetUtil::nextPreset (processor, c.recursive, c.step);

        // On failure, the joined list shows what was loaded instead.
        if (c.expected.isEmpty())
            EXPECT_TRUE (processor.loaded.isEmpty()) << processor.loaded.joinIntoString (",");
        else
            EXPECT_EQ (processor.loaded, juce::StringArray (c.expected));
    }
}

TEST (ChangePresetUtil, NoPresetFilesMeansNoLoad)
{
    const auto empty = makeUniqueTemporaryFolder ("vyreq-empty");
    // Stops here if the folder was not made, since the first case would then be no different from
    // the missing one.
    ASSERT_TRUE (empty.isDirectory());

    // Both an empty folder and one that does not exist leave nothing to step to, in either
    // direction.
    for (const auto& directory : { empty.getFullPathName(), empty.getChildFile ("missing").getFullPathName() })
    {
        SCOPED_TRACE (directory);
        RecordingProcessor processor;
        processor.directory = directory;
        ChangePresetUtil::nextPreset (processor, true, 1);
        ChangePresetUtil::nextPreset (processor, true, -1);
        EXPECT_TRUE (processor.loaded.isEmpty());
    }

    empty.deleteRecursively();
}
