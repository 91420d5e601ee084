/*
 * Exercises the preset list's file operations on a CatalogueFixture tree: rename, duplicate,
 * delete and metadata edits. It also checks how DesktopOpener starts processes. A refused
 * operation is shown to be harmless by comparing snapshotOf the tree before and after, byte for
 * byte. Duplicate and delete pick free names beside the file with a counter from _000.
 * writeMetadata must refuse foreign XML, oversized fields and disk failures without changing or
 * leaving files. The disk-failure cases rely on ScopedFileSizeLimit making larger writes fail
 * while it is in scope.
 */
#include "CatalogueFixture.h"
#include "ScopedFileSizeLimit.h"
#include "presets/DesktopOpener.h"
#include "presets/PresetFileActions.h"
#include "presets/VyrPresetListBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
/** Every file below root with its bytes, to show that a refused action changed nothing. */
std::map<juce::String, juce::String> snapshotOf (const juce::File& root)
{
    // Keyed by relative path in a sorted map, so two snapshots compare equal only with the same
    // files and the same contents.
    std::map<juce::String, juce::String> files;

    // Hidden files are skipped and symbolic links are not followed, so only visible files reached
    // through real folders are counted.
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                            juce::File::FollowSymlinks::no))
        files[entry.getFile().getRelativePathFrom (root)] = entry.getFile().loadFileAsString();

    return files;
}
} // namespace

TEST (PresetFileActions, RenameStaysInTheFolderAndNeverReplacesAPreset)
{
    const CatalogueFixture tree;
    const auto kick = tree.root.getChildFile ("Drums/Kick 2.vyreq");

    // Each name must fail with the given fragment in its message. The checks run in an order the
    // messages reveal: "../x" reports the leading dot rather than the slash. Names of existing
    // siblings, and the file's own name, are refused instead of overwritten.
    const struct
    {
        const char* name;
        const char* error; // empty: renamed
    } refused[] = {
        { "../x", "cannot start with a dot" },
        { "/tmp/absolute", "cannot contain /" },
        { "a/b", "cannot contain /" },
        { "a\\b", "cannot contain /" },
        { "", "needs a name" },
        { "   ", "needs a name" },
        { ".", "cannot start with a dot" },
        { "..", "cannot start with a dot" },
        { ".hidden", "cannot start with a dot" },
        { "tab\there", "control characters" },
        { "Kick 10", "exists already" },
        { "Broken", "exists already" },
        { "Kick 2", "already has that name" },
    };

    const auto before = snapshotOf (tree.root);

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        juce::File renamed;
        const auto result = PresetFileActions::renamePreset (kick, c.name, renamed);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.error)) << result.getErrorMessage();
        EXPECT_EQ (renamed, juce::File());
        EXPECT_EQ (snapshotOf (tree.root), before);
        // "../x" would land in a folder "x" beside the root; nothing may appear there.
        EXPECT_EQ (snapshotOf (tree.root.getParentDirectory().getChildFile ("x")).size(), 0u);
    }

    juce::File renamed;
    // Surrounding spaces are trimmed: "  New Name " becomes "New Name.vyreq" in the same folder,
    // with the old bytes.
    ASSERT_TRUE (PresetFileActions::renamePreset (kick, "  New Name ", renamed).wasOk());
    EXPECT_EQ (renamed, tree.root.getChildFile ("Drums/New Name.vyreq"));
    EXPECT_FALSE (kick.exists());
    EXPECT_EQ (renamed.loadFileAsString(), before.at ("Drums/Kick 2.vyreq"));

    // The extension keeps its letter case.
    ASSERT_TRUE (PresetFileActions::renamePreset (tree.root.getChildFile ("Basic/Stereo/Wide.VYREQ"), "Wider", renamed).wasOk());
    EXPECT_EQ (renamed.getFileName(), "Wider.VYREQ");
}

TEST (PresetFileActions, DuplicateAndDeleteUseFreeNamesBesideTheFile)
{
    const CatalogueFixture tree;
    const auto pad = tree.write ("Keys/Pad.vyreq", R"(<vyr author="me"/>)");

    // Duplicates are numbered from _000 upward after the base name. A delete moves the file to its
    // full name plus ".deleted" beside it, so each result still holds the preset's bytes.
    const struct
    {
        const char* action;
        const char* expected;
    } steps[] = {
        { "duplicate", "Keys/Pad_000.vyreq" },
        { "duplicate", "Keys/Pad_001.vyreq" },
        { "delete", "Keys/Pad.vyreq.deleted" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.action) + " -> " + step.expected);
        juce::File result;
        const auto done = juce::String (step.action) == "delete" ? PresetFileActions::deletePreset (pad, result)
                                                                 : PresetFileActions::duplicatePreset (pad, result);
        ASSERT_TRUE (done.wasOk()) << done.getErrorMessage();
        EXPECT_EQ (result, tree.root.getChildFile (step.expected));
        EXPECT_EQ (result.loadFileAsString(), R"(<vyr author="me"/>)");
    }

    EXPECT_FALSE (pad.exists());
    juce::File moved;
    EXPECT_TRUE (PresetFileActions::deletePreset (pad, moved).failed()); // nothing there any more

    // A second preset of the same name deleted later does not replace the first one's remains.
    tree.write ("Keys/Pad.vyreq", "<vyr/>");
    ASSERT_TRUE (PresetFileActions::deletePreset (pad, moved).wasOk());
    // The counter goes before ".deleted". With Pad.vyreq.deleted taken, the next is
    // Pad.vyreq_000.deleted, and the first remains keep their bytes.
    EXPECT_EQ (moved.getFileName(), "Pad.vyreq_000.deleted");
    EXPECT_EQ (tree.root.getChildFile ("Keys/Pad.vyreq.deleted").loadFileAsString(), R"(<vyr author="me"/>)");
}

TEST (PresetFileActions, MetadataWritesOnlyEditedAttributes)
{
    const CatalogueFixture tree;
    const auto meta = tree.root.getChildFile ("Mix/Meta.vyreq");

    // Only the fields set on the edit are written; soundbank and description keep what Meta.vyreq
    // already held.
    PresetFileActions::MetadataEdit edit;
    edit.tags = "bass, Lead;bass  pad";
    edit.author = "  Bea ";
    ASSERT_TRUE (PresetFileActions::writeMetadata (meta, edit).wasOk());

    const auto root = juce::XmlDocument::parse (meta);
    ASSERT_NE (root, nullptr);
    // Tags split on commas, semicolons and spaces, and repeats are dropped: "bass, Lead;bass  pad"
    // gives "bass Lead pad".
    EXPECT_EQ (root->getStringAttribute ("tags"), "bass Lead pad");
    EXPECT_EQ (root->getStringAttribute ("author"), "Bea");
    EXPECT_EQ (root->getStringAttribute ("soundbank"), "custom");
    EXPECT_EQ (root->getStringAttribute ("description"), "Two words");
    // The rewritten file starts with an XML declaration ended by CRLF.
    EXPECT_TRUE (meta.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const struct
    {
        const char* typed;
        const char* stored;
    } tags[] = { { "bass, Lead;bass  pad", "bass Lead pad" }, { ",;, ;", "" }, { "  one  ", "one" }, { "A a B", "A B" } };

    // Repeats are matched without regard to letter case, and the first spelling wins: "A a B"
    // keeps "A B". Separators alone give an empty string.
    for (const auto& t : tags)
        EXPECT_EQ (PresetFileActions::normaliseTags (t.typed), t.stored) << t.typed;
}

TEST (PresetFileActions, AFailedWriteKeepsTheOriginalBytes)
{
    const CatalogueFixture tree;
    const auto broken = tree.root.getChildFile ("Drums/Broken.vyreq");
    const auto meta = tree.root.getChildFile ("Mix/Meta.vyreq");
    // 100 × 6 characters is 600 bytes, above the 200-byte limit set below, so its copy cannot be
    // written whole.
    const auto large = tree.write ("Big/Large.vyreq", juce::String::repeatedString ("<vyr/>", 100));
    const auto before = snapshotOf (tree.root);

    PresetFileActions::MetadataEdit edit;
    // 100 × 10 characters is 1000, so the rewritten Meta.vyreq exceeds the limit too.
    edit.description = juce::String::repeatedString ("long text ", 100);

    // Not XML: left as it is.
    EXPECT_TRUE (PresetFileActions::writeMetadata (broken, edit).failed());

    // The disk refuses the bytes: the old file stays whole and no partial file is left.
    {
        const ScopedFileSizeLimit limit (200);
        EXPECT_TRUE (PresetFileActions::writeMetadata (meta, edit).failed());

        juce::File copy;
        EXPECT_TRUE (PresetFileActions::duplicatePreset (large, copy).failed());
    }

    EXPECT_EQ (snapshotOf (tree.root), before);
    // The snapshot skips hidden files, so this checks separately that no .tmp file remains in Mix.
    EXPECT_TRUE (tree.root.getChildFile ("Mix").findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
}

TEST (PresetFileActions, MetadataIsWrittenOnlyIntoPresetsAndOnlyWhatTheyReadBack)
{
    const CatalogueFixture tree;
    // Well-formed XML with another root, and a vyr element nested inside another root, both count
    // as foreign and get the same refusal.
    tree.write ("Art/Logo.vyreq", R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n"
                                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="8" height="8"/></svg>)");
    tree.write ("Art/Bank.vyreq", R"(<programs><vyr version="3"><program volume="1"/></vyr></programs>)");
    const auto meta = tree.root.getChildFile ("Mix/Meta.vyreq");
    const auto before = snapshotOf (tree.root);

    PresetFileActions::MetadataEdit edit;
    edit.author = "me";

    for (const auto* foreign : { "Art/Logo.vyreq", "Art/Bank.vyreq" })
    {
        SCOPED_TRACE (foreign);
        const auto result = PresetFileActions::writeMetadata (tree.root.getChildFile (foreign), edit);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("not a VYR-EQ preset")) << result.getErrorMessage();
    }

    // A field longer than a preset keeps is refused with the reason, not cut at the next load.
    const struct
    {
        const char* name;
        PresetFileActions::MetadataEdit edit;
        const char* reason;
    } tooLong[] = {
        { "description", { {}, {}, {}, juce::String::repeatedString ("&", 8193) }, "description" },
        { "author", { juce::String::repeatedString ("a", 1025), {}, {}, {} }, "author" },
        { "soundbank", { {}, juce::String::repeatedString ("b", 1025), {}, {} }, "soundbank" },
    };

    for (const auto& c : tooLong)
    {
        SCOPED_TRACE (c.name);
        const auto result = PresetFileActions::writeMetadata (meta, c.edit);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
    }

    // No refused edit changed any file.
    EXPECT_EQ (snapshotOf (tree.root), before);

    // As long as a field keeps: written, and read back whole.
    PresetFileActions::MetadataEdit longest;
    // 4095 × "&\n" plus "&&" is exactly 8192 characters. The ampersands count as one character
    // each, not in escaped form, and the newlines must survive the round trip.
    longest.description = juce::String::repeatedString ("&\n", 4095) + "&&";
    // 1024 copies of a three-byte UTF-8 character pass, so the author limit counts characters, not
    // bytes.
    longest.author = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5")), 1024);
    ASSERT_TRUE (PresetFileActions::writeMetadata (meta, longest).wasOk());

    PresetData record;
    record.filePath = meta.getFullPathName();
    // Read back through the list's own loader, so the limits are checked against what a load
    // keeps.
    VyrPresetListBox::loadXmlData (record);
    EXPECT_EQ (record.description, *longest.description);
    EXPECT_EQ (record.author, *longest.author);
}

TEST (DesktopOpener, PassesThePathAsOneArgumentWithoutAShell)
{
    const CatalogueFixture tree;
    // A folder name full of shell syntax: had it passed through a shell, files named pwned and
    // pwned2 would appear in the working directory.
    const auto hostile = tree.root.getChildFile ("a b;touch pwned $(touch pwned2)");

    ASSERT_TRUE (DesktopOpener::launch ({ "mkdir", hostile.getFullPathName() }).wasOk());

    // The folder may appear only after launch returns, so this waits up to 400 × 5 ms, two seconds
    // in all.
    for (int i = 0; i < 400 && ! hostile.isDirectory(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    EXPECT_TRUE (hostile.isDirectory());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned2").exists());
    // Opening a path that does not exist is reported as a failure.
    EXPECT_TRUE (DesktopOpener::open (tree.root.getChildFile ("missing")).failed());
}
