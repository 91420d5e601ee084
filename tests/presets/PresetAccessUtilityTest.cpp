/*
 * Drives PresetAccessUtility's save path against a real VyrCore. Each test hands saveChosenFile a
 * file as a chooser would return it, then checks three things: the written bytes, the processor's
 * program path and name, and the folder remembered under PreviousSampleSavePathKey. The fixture
 * swaps in confirmReplace and reportFailure callbacks, so every replace question is answered at
 * once from replaceAnswer, and each question and failure message is recorded for the assertions.
 * Members are built in declaration order, so the scratch home is in place before the processor and
 * the utility are constructed.
 */
#include "presets/PresetAccessUtility.h"

#include "../ScopedTemporaryHome.h"
#include "core/VyrCore.h"

#include <gtest/gtest.h>

namespace
{
/** A real processor saving into a scratch folder; the chooser's answers are fed in directly and
    the replace question and failure report are recorded. */
class PresetAccessUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        // Answers inside the call itself, so the outcome of a replace question can be checked as
        // soon as saveChosenFile returns.
        utility.confirmReplace = [this] (const juce::File& file, std::function<void (bool)> answer)
        {
            questions.add (file.getFileName());
            answer (replaceAnswer);
        };
        utility.reportFailure = [this] (const juce::String& message) { failures.add (message); };
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Each test starts without a remembered folder.
    ScopedTemporaryHome home;
    const juce::File folder { makeUniqueTemporaryFolder ("vyreq-save") };
    VyrCore processor;
    // Holds the processor and its properties, so it must stay declared after processor.
    PresetAccessUtility utility { processor, nullptr, *processor.properties, processor.getDefaultPresetDirectory() };
    juce::StringArray questions, failures;
    // Read at each question; false keeps the existing file.
    bool replaceAnswer = false;
};
} // namespace

TEST_F (PresetAccessUtilityTest, ExtensionIsAddedUnlessPresentInAnyCase)
{
    // Only a .vyreq suffix in any letter case counts as present: "Warm.txt" gets ".vyreq" appended
    // after its own extension, while "Warm.VYREQ" is saved unchanged.
    const struct { const char* typed; const char* saved; } cases[] = {
        { "Warm", "Warm.vyreq" },
        { "Warm.txt", "Warm.txt.vyreq" },
        { "Warm.VYREQ", "Warm.VYREQ" },
        { "Warm.vyreq", "Warm.vyreq" },
    };

    // The same utility saves every case, and each save becomes the current program; for "Warm.txt"
    // the name without extension is therefore "Warm.txt".
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        utility.saveChosenFile (folder.getChildFile (c.typed));

        const auto saved = folder.getChildFile (c.saved);
        EXPECT_TRUE (saved.existsAsFile());
        EXPECT_TRUE (saved.loadFileAsString().contains ("<vyr"));
        EXPECT_EQ (processor.getProgramFullPath(), saved.getFullPathName());
        EXPECT_EQ (processor.getProgramNameInternal(), saved.getFileNameWithoutExtension());
        EXPECT_EQ (processor.properties->getProperty ("PreviousSampleSavePathKey", {}), folder.getFullPathName());
    }

    // The last case saves over the "Warm.vyreq" written by the first, yet asks nothing, because
    // the name was typed with the extension.
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_TRUE (failures.isEmpty());
}

TEST_F (PresetAccessUtilityTest, AddingTheExtensionNeverReplacesAFileUnasked)
{
    const auto existing = folder.getChildFile ("Warm.vyreq");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    // The chooser checked "Warm", which did not exist; "Warm.vyreq" does.
    replaceAnswer = false;
    // Only the derived name is asked about, and the refusal leaves the old bytes in place.
    utility.saveChosenFile (folder.getChildFile ("Warm"));
    EXPECT_EQ (questions, juce::StringArray ("Warm.vyreq"));
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    // Still empty: a refused replace does not make the file the current program.
    EXPECT_EQ (processor.getProgramFullPath(), juce::String());

    replaceAnswer = true;
    // The same derived name is asked about again; accepted this time, the file is overwritten with
    // the preset and becomes current.
    utility.saveChosenFile (folder.getChildFile ("Warm"));
    EXPECT_EQ (questions.size(), 2);
    EXPECT_TRUE (existing.loadFileAsString().contains ("<vyr"));
    EXPECT_EQ (processor.getProgramFullPath(), existing.getFullPathName());

    // A name typed with the extension was already checked by the chooser itself.
    utility.saveChosenFile (existing);
    EXPECT_EQ (questions.size(), 2);
}

TEST_F (PresetAccessUtilityTest, CancelChangesNothingAndFailureIsReported)
{
    // An empty File, as a cancelled chooser returns, saves nothing and remembers no folder.
    utility.saveChosenFile (juce::File());
    EXPECT_EQ (processor.getProgramFullPath(), juce::String());
    EXPECT_EQ (processor.properties->getProperty ("PreviousSampleSavePathKey", "none"), "none");

    // A good save first, so the failure below can be shown to keep the current path, name and
    // remembered folder.
    utility.saveChosenFile (folder.getChildFile ("Good"));
    const auto good = processor.getProgramFullPath();

    // A regular file cannot hold a folder, so nothing can be written below it.
    const auto blocker = folder.getChildFile ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    utility.saveChosenFile (blocker.getChildFile ("Bad"));

    // Exactly one message reaches reportFailure, and the remembered folder is not moved below the
    // blocker.
    EXPECT_EQ (failures.size(), 1);
    EXPECT_EQ (processor.getProgramFullPath(), good);
    EXPECT_EQ (processor.getProgramNameInternal(), "Good");
    EXPECT_EQ (processor.properties->getProperty ("PreviousSampleSavePathKey", {}), folder.getFullPathName());
}

TEST_F (PresetAccessUtilityTest, ProposedFolderFollowsCurrentFileThenRememberedThenPresets)
{
    const juce::File presets (processor.getDefaultPresetDirectory());
    // With no current file and no remembered folder, the default preset directory is proposed,
    // with Default.vyreq as the name.
    EXPECT_EQ (utility.proposedFile(), presets.getChildFile ("Default.vyreq"));

    const auto sub = folder.getChildFile ("Mix Check");
    ASSERT_TRUE (sub.createDirectory());
    utility.saveChosenFile (sub.getChildFile ("Bright"));
    // After a save, the current file itself is proposed, extension included.
    EXPECT_EQ (utility.proposedFile(), sub.getChildFile ("Bright.vyreq"));

    // Without the current file the remembered folder is proposed.
    ASSERT_TRUE (sub.getChildFile ("Bright.vyreq").deleteFile());
    processor.setProgramNameInternal ("Other");
    EXPECT_EQ (utility.proposedFile(), sub.getChildFile ("Other.vyreq"));
}
