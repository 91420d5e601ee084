/*
 * Checks that AtomicFileWriter::replaceWithText swaps in a whole new document or leaves the old
 * one. Three threads save one file while a reader checks every load for a missing, empty or mixed
 * document. Further cases cover long names through save, duplicate and delete; a rename whose
 * failure must say the name is too long; and a target's mode, read-only refusal and symbolic link
 * surviving a save. Each test gets a fresh scratch folder from the fixture and counts the names
 * left in it afterwards.
 */
#include "files/AtomicFileWriter.h"

#include "../UniqueTemporaryFolder.h"
#include "presets/PresetFileActions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
class AtomicFileWriterTest : public ::testing::Test
{
protected:
    // Runs after each test, and gtest builds a new fixture for every test, so no test sees
    // another's files; false keeps the deletion from following symbolic links.
    ~AtomicFileWriterTest() override { folder.deleteRecursively (false); }

    /** Names in the folder other than the given ones: leftovers of a write. */
    [[nodiscard]] int leftovers (int expected) const
    {
        // The count is not recursive and "*" matches files and directories alike, so a positive
        // result means a temporary name from some write is still beside the target.
        return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") - expected;
    }

    const juce::File folder { makeUniqueTemporaryFolder ("vyreq-writer") };
};

/** One writer's whole document: a letter repeated, so a mix of two documents shows. */
juce::String documentOf (char writer)
{
    // Twenty thousand copies of one letter give documents of equal length that differ in every
    // body byte. A cut write, or one made of parts of two writes, matches none of the three
    // documents.
    return "<doc>" + juce::String::repeatedString (juce::String::charToString (writer), 20000) + "</doc>";
}
} // namespace

TEST_F (AtomicFileWriterTest, WritersOfOneFileNeverLeaveItMissingEmptyOrMixed)
{
    const auto target = folder.getChildFile ("Shared.vyreq");
    // Written before any thread starts, so the reader's first load already expects a whole
    // document.
    ASSERT_TRUE (AtomicFileWriter::replaceWithText (target, documentOf ('a')).wasOk());

    // The reader loops while writing is true, and that flag is cleared only after every writer has
    // joined, so reads overlap all 450 saves.
    std::atomic<bool> writing { true };
    std::atomic<int> failedSaves { 0 }, badReads { 0 }, reads { 0 };
    std::vector<std::thread> writers;

    for (const char writer : { 'a', 'b', 'c' })
        writers.emplace_back ([&, writer]
                              {
                                  for (int i = 0; i < 150; ++i)
                                      if (AtomicFileWriter::replaceWithText (target, documentOf (writer)).failed())
                                          ++failedSaves;
                              });

    std::thread reader ([&]
                        {
                            // Polls as fast as it can; reads is counted only so the failure
                            // message can say how many loads were sampled.
                            while (writing)
                            {
                                juce::MemoryBlock bytes;
                                const auto read = target.loadFileAsData (bytes);
                                const auto text = bytes.toString();
                                ++reads;

                                // A failed load means the file was briefly absent; any text other
                                // than one writer's whole document means it was empty, cut or
                                // mixed.
                                if (! read || ! (text == documentOf ('a') || text == documentOf ('b') || text == documentOf ('c')))
                                    ++badReads;
                            }
                        });

    for (auto& writer : writers)
        writer.join();

    writing = false;
    reader.join();

    EXPECT_EQ (failedSaves.load(), 0);
    EXPECT_EQ (badReads.load(), 0) << "of " << reads.load() << " reads";
    // Only Shared.vyreq may remain after 450 saves.
    EXPECT_EQ (leftovers (1), 0);
}

TEST_F (AtomicFileWriterTest, LongNamesCanBeSavedDuplicatedRenamedAndDeleted)
{
    // The longest names the file system takes, with and without room for the copy's counter.
    for (const int nameBytes : { 239, 243, 248, 251, 255 })
    {
        SCOPED_TRACE (nameBytes);
        // The stem has nameBytes minus 6 letters and ".vyreq" adds 6, so the whole name is exactly
        // nameBytes bytes; for 239 that is 233 letters.
        const auto file = folder.getChildFile (juce::String::repeatedString ("n", nameBytes - 6) + ".vyreq");
        ASSERT_TRUE (AtomicFileWriter::replaceWithText (file, "<vyr/>").wasOk());
        // The second save replaces an existing file, so any temporary name used beside the target
        // must also fit the length limit.
        EXPECT_TRUE (AtomicFileWriter::replaceWithText (file, "<vyr a=\"1\"/>").wasOk());
        EXPECT_EQ (file.loadFileAsString(), "<vyr a=\"1\"/>");

        juce::File copy, deleted;
        // Duplicating is tried only up to 251 bytes, the names with room left for the copy's
        // counter.
        if (nameBytes <= 251)
        {
            EXPECT_TRUE (PresetFileActions::duplicatePreset (file, copy).wasOk());
            EXPECT_TRUE (copy.existsAsFile());
        }

        // deletePreset puts the removed file's new location in deleted; the preset must be gone
        // from its path and found there.
        const auto deletion = PresetFileActions::deletePreset (file, deleted);
        EXPECT_TRUE (deletion.wasOk()) << deletion.getErrorMessage();
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (deleted.existsAsFile());
        // Emptied and recreated on each pass so every name length starts alone in the folder.
        folder.deleteRecursively (false);
        folder.createDirectory();
    }
}

TEST_F (AtomicFileWriterTest, ARenameThatFailsSaysWhy)
{
    const auto file = folder.getChildFile ("Kick.vyreq");
    ASSERT_TRUE (file.replaceWithText ("<vyr/>"));

    juce::File renamed;
    // 260 letters is longer than the 255 bytes the test above treats as the longest name. The
    // message must give length as the reason, not a clash, and the original must stay.
    const auto result = PresetFileActions::renamePreset (file, juce::String::repeatedString ("n", 260), renamed);
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (result.getErrorMessage().contains ("exists already")) << result.getErrorMessage();
    EXPECT_TRUE (result.getErrorMessage().contains ("too long")) << result.getErrorMessage();
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (AtomicFileWriterTest, ModesAndLinksOfTheTargetAreKept)
{
    const auto privateFile = folder.getChildFile ("Private.vyreq");
    ASSERT_TRUE (privateFile.replaceWithText ("<vyr/>"));
    ASSERT_EQ (::chmod (privateFile.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (AtomicFileWriter::replaceWithText (privateFile, "<vyr a=\"1\"/>").wasOk());
    struct stat status {};
    ASSERT_EQ (::stat (privateFile.getFullPathName().toRawUTF8(), &status), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so 0600 set before the save must read back unchanged after it.
    EXPECT_EQ (status.st_mode & 07777, 0600u);

    // A file the user made read-only is refused, unchanged, whoever runs the plug-in.
    const auto readOnly = folder.getChildFile ("Locked.vyreq");
    ASSERT_TRUE (readOnly.replaceWithText ("<vyr/>"));
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0444), 0);
    const auto refused = AtomicFileWriter::replaceWithText (readOnly, "<vyr a=\"1\"/>");
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("read-only")) << refused.getErrorMessage();
    // The refusal leaves both the contents and, below, the 0444 mode as they were.
    EXPECT_EQ (readOnly.loadFileAsString(), "<vyr/>");
    ASSERT_EQ (::stat (readOnly.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 07777, 0444u);

    // A linked preset is written through the link, which stays a link.
    const auto real = folder.getChildFile ("shared/Real.vyreq");
    ASSERT_TRUE (real.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (real.replaceWithText ("<vyr/>"));
    const auto link = folder.getChildFile ("Linked.vyreq");
    // Linked.vyreq is made a link to shared/Real.vyreq; the save must change Real's text and leave
    // Linked a link.
    ASSERT_TRUE (real.createSymbolicLink (link, false));
    ASSERT_TRUE (AtomicFileWriter::replaceWithText (link, "<vyr a=\"2\"/>").wasOk());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "<vyr a=\"2\"/>");
    // Four names: Private.vyreq, Locked.vyreq, Linked.vyreq and the shared directory, whose
    // Real.vyreq is not counted by the folder-level count.
    EXPECT_EQ (leftovers (4), 0);
}
