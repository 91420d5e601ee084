/*
 * Checks the settings store and the preset installation behind VyrProperties and
 * VyrPropertiesBase, each test running in a fresh temporary home so that the settings file and the
 * presets directory start out missing. Constructing a VyrProperties instance is the step that
 * reads or creates the settings file and, when the presets directory has no sub-folder, unpacks
 * the factory bank into it; later instances and VyrCore objects work from what earlier ones left
 * on disk. Further tests cover how the presets directory and the default preset are chosen, and
 * how concurrent instances, a lock held elsewhere and pending files merge their saves. The rest
 * cover damaged, special or read-only settings files, and that load and save times grow linearly
 * with the number of keys.
 */
#include "../FinishesWithin.h"
#include "../ScopedTemporaryHome.h"
#include "core/VyrCore.h"
#include "core/VyrProperties.h"
#include "../presets/ScopedFileSizeLimit.h"
#include "core/SettingsFileText.h"
#include "files/DocumentText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <map>
#include <thread>
#include <unistd.h>

namespace
{
// The folder layout of the factory bank: folder below the presets directory -> preset files.
const std::map<juce::String, int> factoryFolderCounts {
    { "", 2 }, { "Basic", 18 }, { "Basic/Stereo", 5 }, { "Bass", 8 }, { "Drums", 24 }, { "FX", 5 },
    { "Guitars", 5 }, { "Mastering", 11 }, { "Mix Check", 10 }, { "Synths", 6 }, { "VIP", 22 }, { "Vocals", 13 }
};

// The sum of the folder counts above: 2 + 18 + 5 + 8 + 24 + 5 + 5 + 11 + 10 + 6 + 22 + 13 = 129.
constexpr int factoryPresetCount = 129;

/** Points HOME (which juce::File reads on every "~" lookup) at a fresh folder for one test, so the
    settings file and the presets directory below it start out missing. */
class VyrPropertiesBaseTest : public ::testing::Test
{
protected:
    // Fails the test before any instance is built if "~" does not resolve to the scoped folder, so
    // no test can create or rewrite files in the real home directory.
    void SetUp() override
    {
        ASSERT_EQ (juce::File ("~").getFullPathName(), home.getFullPathName());
    }

    // The same location the tests expect the properties class to use, so that reading it here
    // shows what another instance would find.
    [[nodiscard]] juce::File settingsFile() const { return home.getChildFile (".mavo/VYR-EQ.xml"); }
    [[nodiscard]] juce::File presetsDirectory() const { return home.getChildFile (".mavo/VYR-EQ/presets"); }

    /** Preset files per folder, relative to the presets directory. */
    [[nodiscard]] std::map<juce::String, int> presetFilesPerFolder() const
    {
        // Keyed by folder path relative to the presets directory, such as "Basic/Stereo", so the
        // result compares directly with factoryFolderCounts.
        std::map<juce::String, int> counts;

        // Recursive, and only files ending in .vyreq count, so loose files of other kinds do not
        // change the counts.
        for (const auto& file : presetsDirectory().findChildFiles (juce::File::findFiles, true, "*.vyreq"))
        {
            const auto folder = file.getParentDirectory();
            // Files directly in the presets directory go under the empty key, matching the ""
            // entry of factoryFolderCounts.
            ++counts[folder == presetsDirectory() ? juce::String() : folder.getRelativePathFrom (presetsDirectory())];
        }

        return counts;
    }

    /** The settings file's keys and values, as another instance would read them. */
    [[nodiscard]] juce::StringPairArray settingsOnDisk() const
    {
        juce::StringPairArray values;

        // parseXML gives null for a missing or unparsable file, which leaves the array empty, so
        // any lookup then yields an empty string rather than failing.
        if (const auto xml = juce::parseXML (settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));

        return values;
    }

    // Declared before home, so it is constructed first; home is initialised from it, and members
    // are built in declaration order.
    const ScopedTemporaryHome scopedHome;
    const juce::File home = scopedHome.getFolder();
};

//==============================================================================
TEST_F (VyrPropertiesBaseTest, FirstInstanceCreatesSettingsFileAndInstallsFactoryBank)
{
    // Construction alone creates the settings file and installs the bank, as the presets directory
    // starts out missing.
    VyrProperties properties;

    ASSERT_TRUE (settingsFile().existsAsFile());
    // A fresh settings file stores the placeholder rather than a real path for the special presets
    // directory.
    EXPECT_EQ (settingsOnDisk()["specialPresetsDirectory"], juce::String (VyrPropertiesBase::specialPresetsDirectoryPlaceholder));

    // The returned directory always ends with a separator.
    EXPECT_EQ (properties.getDefaultPresetDirectory(), presetsDirectory().getFullPathName() + "/");
    // True on the first run, when the directory had no sub-folder and the bank was installed.
    EXPECT_TRUE (properties.presetsDirectoryEmpty);
    EXPECT_EQ (presetFilesPerFolder(), factoryFolderCounts);
    // Counts files only at the top level (not recursive), so this checks the root alone.
    EXPECT_EQ (presetsDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 2) << "nothing but Default and Init at the root";

    // Missing keys fall back to the caller's default.
    EXPECT_EQ (properties.getProperty ("hideVolumeSlider", "false"), "false");
    // The default is supplied by the caller and returned as text when the key is absent from the
    // file.
    EXPECT_EQ (properties.getProperty (properties.scaleKey, juce::String (properties.defaultScale)), "0.59");

    // A second instance finds sub-folders and leaves the installation alone.
    VyrProperties second;
    // The first instance created sub-folders, so this one reports the directory as not empty and
    // installs nothing.
    EXPECT_FALSE (second.presetsDirectoryEmpty);
}

// Reads every installed preset back and checks its XML layout, names, tags and band values.
TEST_F (VyrPropertiesBaseTest, InstalledPresetsAreStateDocumentsWithTheCatalogueConventions)
{
    VyrProperties properties;

    // Counts presets whose description is exactly "Factory"; compared with a fixed total at the
    // end.
    int factoryDescriptions = 0;
    juce::StringArray names;

    for (const auto& file : presetsDirectory().findChildFiles (juce::File::findFiles, true, "*.vyreq"))
    {
        const auto relativePath = file.getRelativePathFrom (presetsDirectory());
        SCOPED_TRACE (relativePath);

        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml")) << "written with the XML declaration";
        // Looks for at least one CR LF pair anywhere in the text.
        EXPECT_TRUE (text.contains ("\r\n")) << "written with CR LF line ends";

        const auto document = juce::parseXML (text);
        ASSERT_NE (document, nullptr);
        ASSERT_TRUE (document->hasTagName ("vyr"));
        EXPECT_EQ (document->getStringAttribute ("version"), "3");
        // The document's presetName must match the file name without the .vyreq extension.
        EXPECT_EQ (document->getStringAttribute ("presetName"), file.getFileNameWithoutExtension());
        // The stored path is relative to the presets directory, for example "Basic/Stereo/Mid Side
        // Widener.vyreq".
        EXPECT_EQ (document->getStringAttribute ("path"), relativePath);
        EXPECT_TRUE (document->getStringAttribute ("author").isNotEmpty());
        // Lower-cased so that two names differing only in case count as duplicates below.
        names.add (file.getFileNameWithoutExtension().toLowerCase());

        // For "Basic/Stereo/Mid Side Widener.vyreq" this gives "Basic/Stereo"; for a root file
        // with no "/" the result is not used.
        const auto folder = relativePath.upToLastOccurrenceOf ("/", false, false);
        const auto isRoot = ! relativePath.contains ("/");
        const auto tags = document->getStringAttribute ("tags");

        if (isRoot)
        {
            EXPECT_TRUE (tags.isEmpty());
        }
        else
        {
            // Only the first folder level forms the tag: "Basic/Stereo" gives the tag "Basic".
            EXPECT_EQ (tags, folder.upToFirstOccurrenceOf ("/", false, false));
        }

        // Every preset except the root Default.vyreq belongs to the factory soundbank.
        EXPECT_EQ (document->getStringAttribute ("soundbank"), relativePath == "Default.vyreq" ? "" : "Factory Presets");
        factoryDescriptions += document->getStringAttribute ("description") == "Factory" ? 1 : 0;

        // The program element is the document's first child; its absence stops this file's checks.
        auto* program = document->getFirstChildElement();
        ASSERT_NE (program, nullptr);
        EXPECT_EQ (program->getStringAttribute ("programname"), file.getFileNameWithoutExtension());
        // Checks the first and one of the last-named program attributes as a sign that the full
        // attribute set was written.
        EXPECT_TRUE (program->hasAttribute ("volume") && program->hasAttribute ("Reserve07"));

        auto* bands = program->getChildByName ("parametriceq");
        ASSERT_NE (bands, nullptr);
        // At most 16 band elements per program.
        EXPECT_LE (bands->getNumChildElements(), 16);

        for (auto* band : bands->getChildIterator())
        {
            // An element with no attributes stands for a band that is off, so none of its values
            // are checked.
            if (band->getNumAttributes() == 0)
                continue;

            EXPECT_EQ (band->getNumAttributes(), 15) << "a band that is on carries every attribute";
            const auto type = band->getIntAttribute ("type");
            // Any band type outside 0 to 7 fails.
            EXPECT_TRUE (type >= 0 && type <= 7);
            EXPECT_TRUE (band->getDoubleAttribute ("frequency") >= 10.0 && band->getDoubleAttribute ("frequency") <= 30000.0);
            EXPECT_TRUE (std::abs (band->getDoubleAttribute ("gain")) <= 36.0);
            // The lower bound is exclusive, so q must be strictly above 0.025.
            EXPECT_TRUE (band->getDoubleAttribute ("q") > 0.025 && band->getDoubleAttribute ("q") <= 40.0);

            // The types the test treats as carrying gain; every other type must store a gain of
            // exactly 0.
            const auto usesGain = type == 0 || type == 1 || type == 3 || type == 7;
            // A narrower set than usesGain: type 7 uses gain but must not have dynamics enabled.
            const auto allowsDynamics = type == 0 || type == 1 || type == 3;

            if (! usesGain)
            {
                EXPECT_EQ (band->getDoubleAttribute ("gain"), 0.0) << "type " << type;
            }

            if (! allowsDynamics)
            {
                EXPECT_FALSE (band->getBoolAttribute ("DynamicEnabled")) << "type " << type;
            }
        }
    }

    // Every installed preset was visited.
    EXPECT_EQ (names.size(), factoryPresetCount);
    // Case-sensitive removal, which is enough because the names were lower-cased when added.
    names.removeDuplicates (false);
    EXPECT_EQ (names.size(), factoryPresetCount) << "preset names are distinct";
    // A fixed total for this bank; changes to the bank's descriptions move it.
    EXPECT_EQ (factoryDescriptions, 109);
}

// Any sub-folder, even an empty, hidden or nested one, marks the directory as in use, and then
// nothing at all is installed.
TEST_F (VyrPropertiesBaseTest, DirectoryWithAnySubFolderGetsNothing)
{
    // createDirectory builds the missing parents, so "My Presets/Old" also creates "My Presets".
    for (const auto* subFolder : { "empty", ".hidden", "My Presets/Old" })
    {
        SCOPED_TRACE (subFolder);
        // Resets the presets directory between cases so each starts with only its own sub-folder.
        presetsDirectory().deleteRecursively (false);
        ASSERT_TRUE (presetsDirectory().getChildFile (subFolder).createDirectory().wasOk());

        VyrProperties properties;

        EXPECT_FALSE (properties.presetsDirectoryEmpty);
        // No preset file appears anywhere below the directory.
        EXPECT_TRUE (presetFilesPerFolder().empty());
    }
}

// Files at the root alone do not mark the directory as in use; the bank is installed around them
// without replacing any.
TEST_F (VyrPropertiesBaseTest, LooseFilesAreNeverOverwritten)
{
    ASSERT_TRUE (presetsDirectory().createDirectory().wasOk());
    const auto ownInit = presetsDirectory().getChildFile ("Init.vyreq");
    const auto notes = presetsDirectory().getChildFile ("notes.txt");
    // Has the same name as a factory preset, so an install that overwrote it would change its
    // text.
    ASSERT_TRUE (ownInit.replaceWithText ("my own init"));
    ASSERT_TRUE (notes.replaceWithText ("keep me"));

    VyrProperties properties;

    EXPECT_TRUE (properties.presetsDirectoryEmpty) << "loose files alone do not count";
    // The root still counts 2 presets: the user's own Init.vyreq and the factory Default.vyreq,
    // while notes.txt does not match *.vyreq.
    EXPECT_EQ (presetFilesPerFolder(), factoryFolderCounts);
    EXPECT_EQ (ownInit.loadFileAsString(), "my own init");
    EXPECT_EQ (notes.loadFileAsString(), "keep me");
}

// Deleting every sub-folder returns the directory to the "empty" state, so the next instance
// installs the bank again.
TEST_F (VyrPropertiesBaseTest, BankIsReinstalledAfterEverySubFolderWasDeleted)
{
    {
        // Scoped so the first instance is destroyed before the directory is changed.
        VyrProperties firstRun;
    }

    const auto rootDefault = presetsDirectory().getChildFile ("Default.vyreq");
    ASSERT_TRUE (rootDefault.replaceWithText ("edited by the user"));

    // Non-recursive, so only the top-level folders are removed; their contents go with them.
    for (const auto& folder : presetsDirectory().findChildFiles (juce::File::findDirectories, false))
        ASSERT_TRUE (folder.deleteRecursively (false));

    VyrProperties secondRun;

    EXPECT_TRUE (secondRun.presetsDirectoryEmpty);
    EXPECT_EQ (presetFilesPerFolder(), factoryFolderCounts);
    // The reinstall leaves a root file that already exists untouched.
    EXPECT_EQ (rootDefault.loadFileAsString(), "edited by the user");
}

// Feeds createFactoryPresets a custom bank whose entry paths try to reach outside the presets
// directory.
TEST_F (VyrPropertiesBaseTest, BankEntriesThatLeaveThePresetsDirectoryAreSkipped)
{
    VyrProperties properties;
    const auto outside = home.getChildFile ("outside.vyreq");

    // Entries in order: an absolute path, a home-relative one, a relative climb of three levels, a
    // climb hidden behind a sub-folder, and one ordinary path inside.
    const auto bank = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<programs>"
                      "<vyr path=\"" + outside.getFullPathName() + "\"/>"
                      "<vyr path=\"~/outside.vyreq\"/>"
                      "<vyr path=\"../../../outside.vyreq\"/>"
                      "<vyr path=\"Extra/../../../../outside.vyreq\"/>"
                      "<vyr path=\"Extra/kept.vyreq\"/>"
                      "</programs>";
    // Holds the bytes that factoryBankData points into; it must outlive the createFactoryPresets
    // call below.
    const auto bankBytes = bank.toStdString();

    properties.factoryBankData = bankBytes.data();
    properties.factoryBankDataSize = (int) bankBytes.size();
    // Set by hand so that createFactoryPresets installs, as the constructor has already marked the
    // directory as in use.
    properties.presetsDirectoryEmpty = true;
    properties.createFactoryPresets();

    // The three-level climb from the presets directory and the one behind "Extra/.." would both
    // end here.
    EXPECT_FALSE (outside.exists());
    // The folder that holds the settings file, lying between the home folder and the presets
    // directory, must stay free of the file too.
    EXPECT_FALSE (home.getChildFile (".mavo/outside.vyreq").exists());
    // A valid entry in the same bank is still installed, creating its sub-folder.
    EXPECT_TRUE (presetsDirectory().getChildFile ("Extra/kept.vyreq").existsAsFile());
}

//==============================================================================
TEST_F (VyrPropertiesBaseTest, UniqueFilenameCountsUpFromTheGivenName)
{
    // Checks how getUniqueFilename derives a free name from a taken one by adding a three-digit
    // counter.
    const auto folder = home.getChildFile ("names");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto preset = folder.getChildFile ("a.vyreq");

    // No counter is added while the path is free.
    EXPECT_EQ (VyrPropertiesBase::getUniqueFilename (preset), preset) << "a free path is returned unchanged";
    // An empty File is returned unchanged.
    EXPECT_EQ (VyrPropertiesBase::getUniqueFilename (juce::File()), juce::File());

    ASSERT_TRUE (preset.create().wasOk());
    // The first taken name gives the counter 000, inserted before the extension.
    EXPECT_EQ (VyrPropertiesBase::getUniqueFilename (preset), folder.getChildFile ("a_000.vyreq"));

    ASSERT_TRUE (folder.getChildFile ("a_000.vyreq").create().wasOk());
    // With a.vyreq and a_000.vyreq taken, the count moves on to 001.
    EXPECT_EQ (VyrPropertiesBase::getUniqueFilename (preset), folder.getChildFile ("a_001.vyreq"));

    const auto noExtension = folder.getChildFile ("b");
    ASSERT_TRUE (noExtension.create().wasOk());
    // Without an extension, the counter goes at the end of the name.
    EXPECT_EQ (VyrPropertiesBase::getUniqueFilename (noExtension), folder.getChildFile ("b_000"));

    // Together with a_000 made above, every name from a_000 to a_999 is now taken.
    for (int i = 1; i < 1000; ++i)
        ASSERT_TRUE (folder.getChildFile ("a_" + juce::String (i).paddedLeft ('0', 3) + ".vyreq").create().wasOk());

    // Once all three-digit numbers are used, the result is only required to be some free file in
    // the same folder.
    const auto whenAllNumbersAreTaken = VyrPropertiesBase::getUniqueFilename (preset);
    EXPECT_FALSE (whenAllNumbersAreTaken.exists());
    EXPECT_EQ (whenAllNumbersAreTaken.getParentDirectory(), folder);
}

// Walks through values for the special presets directory key, checking which directory is used at
// once and what is stored after a restart.
TEST_F (VyrPropertiesBaseTest, SpecialPresetsDirectoryMustBeAnExistingWritableAbsoluteFolder)
{
    const auto userFolder = home.getChildFile ("My Presets");
    ASSERT_TRUE (userFolder.createDirectory().wasOk());
    const auto plainFile = home.getChildFile ("not a folder");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    const auto readOnlyFolder = home.getChildFile ("read only");
    ASSERT_TRUE (readOnlyFolder.createDirectory().wasOk());
    // Used at the end, only when the process is not running as root.
    ASSERT_TRUE (readOnlyFolder.setReadOnly (true));

    // The built-in presets directory used whenever the configured one is rejected.
    const auto fallback = presetsDirectory().getFullPathName() + "/";
    const auto placeholder = juce::String (VyrPropertiesBase::specialPresetsDirectoryPlaceholder);

    struct Case
    {
        const char* name;
        juce::String value;
        juce::String expectedDirectory;
        juce::String storedAfterRestart;
    };

    // Paths starting with "~" are expanded; relative and empty values fall back and are replaced
    // by the placeholder, while a missing folder, a file or an unknown user's home fall back but
    // keep the stored text.
    const Case cases[] {
        { "home-relative", "~/My Presets", userFolder.getFullPathName() + "/", "~/My Presets" },
        { "absolute", userFolder.getFullPathName(), userFolder.getFullPathName() + "/", userFolder.getFullPathName() },
        { "absolute with trailing separator", userFolder.getFullPathName() + "/", userFolder.getFullPathName() + "/", userFolder.getFullPathName() + "/" },
        { "relative", "My Presets", fallback, placeholder },
        { "missing", home.getChildFile ("gone").getFullPathName(), fallback, home.getChildFile ("gone").getFullPathName() },
        { "a file", plainFile.getFullPathName(), fallback, plainFile.getFullPathName() },
        { "unknown user", "~nosuchuser-vyreq/presets", fallback, "~nosuchuser-vyreq/presets" },
        { "empty", "", fallback, placeholder },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        {
            VyrProperties properties;
            // Stores the value and applies it to the directory choice of this same instance.
            properties.setProperty (properties.specialPresetsDirectoryKey, c.value);
            EXPECT_EQ (properties.getDefaultPresetDirectory(), c.expectedDirectory);
        }

        // A new instance reads what the previous one saved, showing what survives a restart.
        VyrProperties restarted;
        EXPECT_EQ (restarted.getProperty (restarted.specialPresetsDirectoryKey, {}), c.storedAfterRestart);
    }

    // Root may write anywhere, so the write-permission check only shows for ordinary users.
    if (::geteuid() != 0)
    {
        VyrProperties properties;
        properties.setProperty (properties.specialPresetsDirectoryKey, readOnlyFolder.getFullPathName());
        // A folder that exists but cannot be written to is rejected like a missing one.
        EXPECT_EQ (properties.getDefaultPresetDirectory(), fallback);
    }

    // Makes the folder writable again so the scoped home can be removed afterwards.
    readOnlyFolder.setReadOnly (false);
}

// A user-chosen presets directory with no sub-folders receives the factory bank just like the
// built-in one.
TEST_F (VyrPropertiesBaseTest, UserPresetsDirectoryReceivesTheBank)
{
    const auto userFolder = home.getChildFile ("Shared Presets");
    ASSERT_TRUE (userFolder.createDirectory().wasOk());
    {
        VyrProperties first;
        // Saved by the first instance, so the bank installation happens in the second instance's
        // constructor.
        first.setProperty (first.specialPresetsDirectoryKey, "~/Shared Presets");
    }

    VyrProperties properties;

    EXPECT_EQ (properties.getDefaultPresetDirectory(), userFolder.getFullPathName() + "/");
    // Only the root presets are counted here, as the count is not recursive.
    EXPECT_EQ (userFolder.getNumberOfChildFiles (juce::File::findFiles, "*.vyreq"), 2);
    EXPECT_TRUE (userFolder.getChildFile ("Vocals/Vocal De-Esser.vyreq").existsAsFile());
}

//==============================================================================
TEST_F (VyrPropertiesBaseTest, DefaultPresetIsFoundBelowThePresetsDirectory)
{
    // getDefaultPresetFile looks for a file named exactly "default.vyreq", so the factory
    // "Default.vyreq" does not qualify.
    VyrProperties properties;
    EXPECT_EQ (properties.getDefaultPresetFile(), juce::File()) << "the factory Default.vyreq differs in case";

    const auto nested = presetsDirectory().getChildFile ("Mine/Start/default.vyreq");
    ASSERT_TRUE (nested.create().wasOk());
    // A match two folders down is found by the same instance.
    EXPECT_EQ (properties.getDefaultPresetFile(), nested);
}

// VyrCore loads the default preset found below the presets directory while it is constructed.
TEST_F (VyrPropertiesBaseTest, DefaultPresetIsLoadedWhenTheProcessorStarts)
{
    {
        VyrProperties firstRun;
    }

    // A factory preset with mid/side volumes on, saved by the user as the default.
    const auto userDefault = presetsDirectory().getChildFile ("Mine/default.vyreq");
    ASSERT_TRUE (userDefault.getParentDirectory().createDirectory().wasOk());
    // The copied preset has mid/side volumes on, which differs from the value after a reset, so
    // the check below shows it was loaded.
    ASSERT_TRUE (presetsDirectory().getChildFile ("Basic/Stereo/Mid Side Widener.vyreq").copyFileTo (userDefault));

    VyrCore core;

    EXPECT_EQ (core.getProgramFullPath(), userDefault.getFullPathName());
    // The program name comes from the file name without its extension.
    EXPECT_EQ (core.getProgramNameInternal(), "default");
    EXPECT_EQ (core.params->getParameter ("middleSideVolumeEnabled")->getValue(), 1.0f);
}

// Links that lead back into the tree must not make the default-preset search loop forever.
TEST_F (VyrPropertiesBaseTest, SymbolicLinkLoopsDoNotHangTheDefaultPresetSearch)
{
    VyrProperties properties;
    const auto shared = presetsDirectory().getChildFile ("Shared");
    ASSERT_TRUE (shared.createDirectory().wasOk());

    // A link to the presets directory itself, one to its own folder, and one relative link upwards.
    ASSERT_TRUE (presetsDirectory().createSymbolicLink (shared.getChildFile ("to root"), false));
    ASSERT_TRUE (shared.createSymbolicLink (shared.getChildFile ("to self"), false));
    // A relative link to the parent, which resolves to the presets directory.
    ASSERT_EQ (::symlink ("..", shared.getChildFile ("up").getFullPathName().toRawUTF8()), 0);

    // The search ends and, with no default.vyreq below, returns an empty File.
    EXPECT_EQ (properties.getDefaultPresetFile(), juce::File());

    const auto linkedTarget = home.getChildFile ("elsewhere/default.vyreq");
    ASSERT_TRUE (linkedTarget.create().wasOk());
    // A link to a folder outside the tree is followed, and the result is reported through the link
    // path, not the target path.
    ASSERT_TRUE (linkedTarget.getParentDirectory().createSymbolicLink (shared.getChildFile ("linked"), false));
    EXPECT_EQ (properties.getDefaultPresetFile(), shared.getChildFile ("linked/default.vyreq"));
}

// The search prefers shallower matches over earlier ones in name order and stops below two folder
// levels.
TEST_F (VyrPropertiesBaseTest, DefaultPresetIsSearchedNearestFirstAndOnlyAFewLevelsDown)
{
    const struct { const char* name; std::vector<const char*> files; const char* expected; } cases[] = {
        { "in the presets folder", { "default.vyreq" }, "default.vyreq" },
        { "two folders down", { "Mine/B/default.vyreq" }, "Mine/B/default.vyreq" },
        { "the nearest before the first in path order", { "Mine/B/default.vyreq", "Zed/default.vyreq" }, "Zed/default.vyreq" },
        { "three folders down is not searched", { "Mine/B/C/default.vyreq" }, "" },
        { "a hidden folder is not searched", { ".backup/default.vyreq" }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VyrProperties properties;
        // Cleared so that a remembered default path cannot take precedence over the search result
        // in any case.
        properties.setProperty (properties.defaultPresetPathKey, {});

        for (const auto* file : c.files)
            ASSERT_TRUE (presetsDirectory().getChildFile (file).create().wasOk());

        const juce::String expected (c.expected);
        EXPECT_EQ (properties.getDefaultPresetFile(), expected.isEmpty() ? juce::File() : presetsDirectory().getChildFile (expected));

        // Removes everything a case may have made; deleting a name that does not exist does no
        // harm.
        for (const auto* folder : { "default.vyreq", "Mine", "Zed", ".backup" })
            presetsDirectory().getChildFile (folder).deleteRecursively();
    }
}

// The default preset saved through the plug-in is loaded next time even where no search would
// reach it.
TEST_F (VyrPropertiesBaseTest, TheDefaultPresetSavedLastIsLoadedWhereverItLies)
{
    {
        VyrProperties firstRun;
    }

    const auto near = presetsDirectory().getChildFile ("Near/default.vyreq");
    ASSERT_TRUE (near.getParentDirectory().createDirectory().wasOk());
    // Near holds a default with mid/side volumes on, found by the search.
    ASSERT_TRUE (presetsDirectory().getChildFile ("Basic/Stereo/Mid Side Widener.vyreq").copyFileTo (near));

    // Saved through the plug-in, deeper than any search goes and after Near in path order.
    const auto saved = presetsDirectory().getChildFile ("Saved/B/C/D/E/default.vyreq");
    ASSERT_TRUE (saved.getParentDirectory().createDirectory().wasOk());
    {
        VyrCore core;
        ASSERT_EQ (core.getProgramFullPath(), near.getFullPathName());
        // Resets the parameters, so the saved default has mid/side volumes off, which tells the
        // two defaults apart.
        core.restoreDefaultSettings();
        // Saving through the core is what makes the next core load this file instead of the nearer
        // one.
        ASSERT_TRUE (core.savePreset (saved).wasOk());
    }

    {
        VyrCore core;
        EXPECT_EQ (core.getProgramFullPath(), saved.getFullPathName());
        EXPECT_EQ (core.params->getParameter ("middleSideVolumeEnabled")->getValue(), 0.0f);
    }

    // Once it is gone, the nearest one is found again.
    ASSERT_TRUE (saved.deleteFile());
    VyrCore core;
    EXPECT_EQ (core.getProgramFullPath(), near.getFullPathName());
    EXPECT_EQ (core.params->getParameter ("middleSideVolumeEnabled")->getValue(), 1.0f);
}

// Links to the file system root and to /proc, met first at each level, must not turn the search
// into a walk of the whole system.
TEST_F (VyrPropertiesBaseTest, LinksToTheRootAndToProcDoNotHoldUpCreation)
{
    {
        VyrProperties firstRun;
    }

    // Sorted before everything else, so the search meets them first at every level.
    ASSERT_EQ (::symlink ("/", presetsDirectory().getChildFile ("0 everything").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/proc", presetsDirectory().getChildFile ("0 processes").getFullPathName().toRawUTF8()), 0);

    // Shared pointers, because the work keeps running if it misses its deadline and must not use
    // objects destroyed here.
    auto properties = std::make_shared<VyrProperties>();
    auto found = std::make_shared<juce::File> (presetsDirectory());

    // Generous: the search takes milliseconds; a walk of everything below "/" takes many seconds.
    ASSERT_TRUE (finishesWithin (std::chrono::seconds (3), [properties, found] { *found = properties->getDefaultPresetFile(); }));
    // No default.vyreq is reported, so nothing was picked up through either link.
    EXPECT_EQ (*found, juce::File());

    const auto beside = presetsDirectory().getChildFile ("Zed/default.vyreq");
    ASSERT_TRUE (beside.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (presetsDirectory().getChildFile ("Basic/Stereo/Mid Side Widener.vyreq").copyFileTo (beside));
    // A real default beside the links is still found and loaded by the core.
    VyrCore core;
    EXPECT_EQ (core.getProgramFullPath(), beside.getFullPathName());
}

//==============================================================================
TEST_F (VyrPropertiesBaseTest, ScaleIsLimitedAndSavedAtOnce)
{
    VyrProperties properties;

    // The cases show the scale clamped: 10 becomes 6, 0.05 becomes 0.1, and 1.25 stays as it is.
    const std::pair<float, double> cases[] { { 10.0f, 6.0 }, { 0.05f, 0.1 }, { 1.25f, 1.25 } };

    for (const auto& [requested, stored] : cases)
    {
        SCOPED_TRACE (requested);
        properties.setScale (requested);
        // Read from disk straight after setScale, which shows each call saves at once.
        EXPECT_NEAR (settingsOnDisk()["scale"].getDoubleValue(), stored, 1.0e-6);
    }
}

// Several instances saving to the same file keep one another's keys instead of overwriting them.
TEST_F (VyrPropertiesBaseTest, InstancesSavingTogetherKeepEachOthersKeys)
{
    auto first = std::make_unique<VyrProperties>();
    VyrProperties second;

    first->setProperty ("Colors", "ff000000;ffffffff;");
    second.setProperty ("BrowserScale", "120");
    // Each save merges with what is on disk, so the keys of both instances are there.
    EXPECT_EQ (settingsOnDisk()["Colors"], "ff000000;ffffffff;");
    EXPECT_EQ (settingsOnDisk()["BrowserScale"], "120");

    // A key written straight into the settings object is saved, merged, when its owner goes away.
    first->userSettings.setValue ("hideVolumeSlider", "true");
    // Saved by the other instance while the hideVolumeSlider change is still only in memory, so
    // that save must not drop it later.
    second.setProperty ("BrowserScale", "80");
    // Destroying the instance saves the key written straight into its settings object.
    first.reset();
    EXPECT_EQ (settingsOnDisk()["hideVolumeSlider"], "true");
    EXPECT_EQ (settingsOnDisk()["BrowserScale"], "80");

    // Six instances on six threads each save their own key twenty times.
    constexpr int instanceCount = 6;
    constexpr int savesPerInstance = 20;
    std::vector<std::unique_ptr<VyrProperties>> instances;

    for (int i = 0; i < instanceCount; ++i)
        instances.push_back (std::make_unique<VyrProperties>());

    std::vector<std::thread> writers;

    for (int i = 0; i < instanceCount; ++i)
        writers.emplace_back ([&instances, i]
                              {
                                  for (int n = 0; n < savesPerInstance; ++n)
                                      instances[(size_t) i]->setProperty ("key" + juce::String (i), juce::String (n));
                              });

    for (auto& writer : writers)
        writer.join();

    // Destroying all instances performs their final saves.
    instances.clear();
    const auto onDisk = settingsOnDisk();

    for (int i = 0; i < instanceCount; ++i)
        EXPECT_EQ (onDisk["key" + juce::String (i)], juce::String (savesPerInstance - 1)) << "instance " << i;

    EXPECT_EQ (onDisk["Colors"], "ff000000;ffffffff;");
    EXPECT_EQ (onDisk["hideVolumeSlider"], "true");
    EXPECT_EQ (onDisk["BrowserScale"], "80");
}
//==============================================================================
TEST_F (VyrPropertiesBaseTest, ADamagedSettingsFileIsMovedAsideAndItsReadableEntriesKept)
{
    // A settings file cut short is set aside whole, and the entries still readable from it remain
    // in use.
    const auto userPresets = home.getChildFile ("My presets");
    ASSERT_TRUE (userPresets.createDirectory().wasOk());
    // A complete settings document, cut below before the last value ends.
    const auto whole = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                       "  <VALUE name=\"scale\" val=\"1.25\"/>\n"
                       "  <VALUE name=\"Colors\" val=\"ff000000;ffffffff;\"/>\n"
                       "  <VALUE name=\"specialPresetsDirectory\" val=\"" + userPresets.getFullPathName() + "\"/>\n"
                       "  <VALUE name=\"PreviousSampleSavePathKey\" val=\"/somewhere/else\"/>\n"
                       "  <VALUE name=\"hideVolumeSlider\" val=\"true\"/>\n"
                       "</PROPERTIES>\n";
    // Cut in the middle of the last value, as a crash or a full disk leaves it.
    const auto cut = juce::String (whole).upToLastOccurrenceOf ("val=\"tr", true, false);
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithText (cut));
    // The damaged bytes as written, compared later with the copy set aside.
    const auto damagedBytes = settingsFile().loadFileAsString();

    {
        VyrProperties properties;
        EXPECT_EQ (properties.getProperty ("scale", {}), "1.25");
        EXPECT_EQ (properties.getProperty ("Colors", {}), "ff000000;ffffffff;");
        EXPECT_EQ (properties.getProperty ("PreviousSampleSavePathKey", {}), "/somewhere/else");
        // The presets directory named in the readable part is honoured, so the user's presets do
        // not vanish from view.
        EXPECT_EQ (properties.getDefaultPresetDirectory(), userPresets.getFullPathName() + "/") << "the user's presets stay in the browser";
        // A save after recovery writes a fresh settings file.
        properties.setProperty ("BrowserScale", "80");
    }

    // The damaged bytes wait beside the new file, whole.
    const auto aside = settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "VYR-EQ.xml.damaged-*");
    // Exactly one damaged copy is kept.
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (aside[0].loadFileAsString(), damagedBytes);

    const auto onDisk = settingsOnDisk();
    EXPECT_EQ (onDisk["scale"], "1.25");
    // The new file keeps the surviving entries, with no separator added to the stored directory.
    EXPECT_EQ (onDisk["specialPresetsDirectory"], userPresets.getFullPathName());
    EXPECT_EQ (onDisk["BrowserScale"], "80");
}

// A settings file in Latin-1 is read with its characters intact and rewritten as UTF-8.
TEST_F (VyrPropertiesBaseTest, ALatin1ValueKeepsItsCharacters)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
    // The escaped byte is a single Latin-1 character and not valid UTF-8 on its own.
    const char latin1[] = "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"PreviousSampleSavePathKey\" val=\"/home/Caf\xE9\"/>\n</PROPERTIES>\n";
    // sizeof minus one leaves out the terminating null.
    ASSERT_TRUE (settingsFile().replaceWithData (latin1, sizeof (latin1) - 1));

    {
        VyrProperties properties;
        // The expected value is the same character in its two-byte UTF-8 form.
        EXPECT_EQ (properties.getProperty ("PreviousSampleSavePathKey", {}), juce::String (juce::CharPointer_UTF8 ("/home/Caf\xc3\xa9")));
        // Forces a rewrite so the stored encoding can be checked below.
        properties.setProperty ("BrowserScale", "80");
    }

    EXPECT_EQ (settingsOnDisk()["PreviousSampleSavePathKey"], juce::String (juce::CharPointer_UTF8 ("/home/Caf\xc3\xa9")));
}

// A FIFO or a link to an endless device in place of the settings file yields the defaults and is
// left where it is.
TEST_F (VyrPropertiesBaseTest, ASpecialFileInPlaceOfTheSettingsFileGivesTheDefaultsAndStays)
{
    using namespace std::chrono_literals;

    struct Case
    {
        const char* name;
        // Creates the special file at the given path; returns false if that fails.
        std::function<bool (const juce::File&)> make;
    };

    const Case cases[] {
        { "FIFO", [] (const juce::File& file) { return ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0; } },
        { "link to an endless device", [] (const juce::File& file) { return juce::File ("/dev/zero").createSymbolicLink (file, false); } },
    };

    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The settings file must not exist before this call, which the deleteFile at the end of
        // each case ensures.
        ASSERT_TRUE (c.make (settingsFile()));

        // Owned by the work: a hang leaves it running.
        const auto scale = std::make_shared<juce::String>();
        // The instance is built inside the work, so a read that blocks on the FIFO or never
        // reaches an end fails this deadline instead of hanging the run.
        ASSERT_TRUE (finishesWithin (20s, [scale] { *scale = VyrProperties().getProperty ("scale", "missing"); }));
        // The caller's default comes back, as nothing was read.
        EXPECT_EQ (*scale, "missing");

        // The user put it there: it stays as it is, neither moved aside nor replaced by a file.
        struct stat status {};
        ASSERT_EQ (::stat (settingsFile().getFullPathName().toRawUTF8(), &status), 0);
        // Still not a regular file, so it was not replaced.
        EXPECT_FALSE (S_ISREG (status.st_mode));
        // Unlike a damaged regular file, nothing is set aside.
        EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "VYR-EQ.xml.damaged-*"), 0);
        // Clears the path for the next case.
        ASSERT_TRUE (settingsFile().deleteFile());
    }
}

// Saving with ten times as many keys in the file must not take much more than ten times as long.
TEST_F (VyrPropertiesBaseTest, ASaveTakesTimeInProportionToTheNumberOfKeys)
{
    // The fastest of a few saves, with count keys already in the file.
    const auto saveTime = [this] (int count)
    {
        juce::StringPairArray values;
        for (int i = 0; i < count; ++i)
            values.set ("key" + juce::String (i), "value " + juce::String (i));
        EXPECT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
        // Writes the settings file directly in the store's own format, without going through an
        // instance.
        EXPECT_TRUE (settingsFile().replaceWithText (SettingsFileText::write (values)));

        VyrProperties properties;
        auto fastest = std::numeric_limits<double>::max();

        // The fastest of five rounds, which reduces the effect of a busy machine.
        for (int round = 0; round < 5; ++round)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            // Each call saves the whole file, so its time reflects the number of keys.
            properties.setProperty ("scale", juce::String (round));
            fastest = std::min (fastest, juce::Time::getMillisecondCounterHiRes() - start);
        }

        // Checks that the last key survived the saves.
        EXPECT_EQ (settingsOnDisk()["key" + juce::String (count - 1)], "value " + juce::String (count - 1));
        return fastest;
    };

    // For example, with 10 ms measured here, the larger file must save in under 20 × 10 + 100 =
    // 300 ms.
    const auto small = saveTime (1000);
    const auto large = saveTime (10000);
    // Linear: ten times the keys in at most twenty times the time, with slack for a disk that a
    // busy machine makes slow to sync (the old merge took seconds for 10,000 keys).
    EXPECT_LT (large, 20.0 * small + 100.0) << small << " ms for 1,000 keys, " << large << " ms for 10,000";
}

// Reading a settings file with ten times as many keys must not take much more than ten times as
// long.
TEST_F (VyrPropertiesBaseTest, CreatingAnInstanceTakesTimeInProportionToTheNumberOfKeys)
{
    // A sub-folder keeps the factory install out of the timing.
    ASSERT_TRUE (presetsDirectory().getChildFile ("Mine").createDirectory().wasOk());

    // The fastest of a few creations, with count keys in the file.
    const auto creationTime = [this] (int count)
    {
        juce::StringPairArray values;
        for (int i = 0; i < count; ++i)
            values.set ("key" + juce::String (i), "value " + juce::String (i));
        // A known key checked after each creation.
        values.set ("scale", "1.25");
        // The folder exists already, as creating the Mine sub-folder also created every parent
        // above it.
        EXPECT_TRUE (settingsFile().replaceWithText (SettingsFileText::write (values)));

        auto fastest = std::numeric_limits<double>::max();

        for (int round = 0; round < 3; ++round)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            VyrProperties properties;
            fastest = std::min (fastest, juce::Time::getMillisecondCounterHiRes() - start);

            EXPECT_EQ (properties.getProperty ("scale", {}), "1.25");
            // The key was written as "key…" and is read as "KEY…", so lookups ignore case.
            EXPECT_EQ (properties.getProperty ("KEY" + juce::String (count - 1), {}), "value " + juce::String (count - 1)) << "keys ignore case";
        }

        return fastest;
    };

    const auto small = creationTime (1000);
    const auto large = creationTime (10000);
    // Linear: ten times the keys in at most twenty times the time, with slack for a busy machine
    // (the framework's own load took seconds for 10,000 keys).
    EXPECT_LT (large, 20.0 * small + 100.0) << small << " ms for 1,000 keys, " << large << " ms for 10,000";
}

// setProperty on the message thread must not wait for a settings lock held elsewhere.
TEST_F (VyrPropertiesBaseTest, ALockHeldElsewhereNeverBlocksTheMessageThread)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
    // Created before the lock is taken, so its construction is not held up.
    auto properties = std::make_unique<VyrProperties>();

    // Another process holding the lock: flock() excludes other open file descriptions alike.
    const auto descriptor = ::open ((settingsFile().getFullPathName() + ".lock").toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // The lock file must open; otherwise the case is not set up.
    ASSERT_GE (descriptor, 0);
    // A separate open() gives a separate open file description, so this flock() conflicts with the
    // instance's own even within one process.
    ASSERT_EQ (::flock (descriptor, LOCK_EX), 0);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Must return within the one-second limit below while the lock is still held.
    properties->setProperty ("BrowserScale", "80");
    const auto blocked = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_LT (blocked, 1000.0) << "the other holder keeps its lock for as long as it likes";
    // The new value is visible at once, even before it can be written.
    EXPECT_EQ (properties->getProperty ("BrowserScale", {}), "80");

    // The change is still saved once the lock is free.
    ::flock (descriptor, LOCK_UN);
    ::close (descriptor);
    // Destruction after the lock is free writes the change to the settings file.
    properties.reset();
    EXPECT_EQ (settingsOnDisk()["BrowserScale"], "80");
}

// Changes left pending while the lock was held are merged in the order they were made, even when
// their files carry the same time.
TEST_F (VyrPropertiesBaseTest, ChangesLeftPendingInTheSameSecondAreMergedInTheOrderTheyWereMade)
{
    {
        VyrProperties firstRun;
    }

    // Pending files sit beside the settings file under this name pattern.
    const auto pendingFiles = [this] { return settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "VYR-EQ.xml.pending-*"); };

    // Four rounds, so that no order of the pending files' names lets the older value win by chance.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        // Holds the lock as another process would, so the closing instances below cannot save
        // directly.
        const auto descriptor = ::open ((settingsFile().getFullPathName() + ".lock").toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE (descriptor, 0);
        ASSERT_EQ (::flock (descriptor, LOCK_EX), 0);

        // Two instances close while another process holds the lock, the later one with the later value.
        for (const auto* value : { "older", "newer" })
        {
            // Each instance, destroyed while the lock is held, leaves a pending file behind.
            VyrProperties closing;
            closing.setProperty ("BrowserScale", value + juce::String (round));
        }

        // Both from the same second, as a quick user makes them.
        const auto now = juce::Time::getCurrentTime();
        // One pending file per closed instance.
        ASSERT_EQ (pendingFiles().size(), 2);
        for (const auto& pending : pendingFiles())
            pending.setLastModificationTime (now);

        ::flock (descriptor, LOCK_UN);
        ::close (descriptor);

        {
            VyrProperties next;
            // The next instance applies the pending changes on creation, with the later one
            // winning.
            EXPECT_EQ (next.getProperty ("BrowserScale", {}), "newer" + juce::String (round)) << "shown at once";
        }

        EXPECT_EQ (settingsOnDisk()["BrowserScale"], "newer" + juce::String (round)) << "and written so";
        // Pending files are removed once merged.
        EXPECT_TRUE (pendingFiles().isEmpty());
    }
}

// A pending file that is a symbolic link is neither merged nor deleted.
TEST_F (VyrPropertiesBaseTest, APendingFileThatIsALinkIsNeitherReadNorRemoved)
{
    {
        VyrProperties firstRun;
        firstRun.setProperty ("BrowserScale", "80");
    }

    const auto elsewhere = home.getChildFile ("elsewhere.xml");
    // A file outside the settings folder whose value would show if the link were followed.
    ASSERT_TRUE (elsewhere.replaceWithText ("<PROPERTIES>\n  <VALUE name=\"BrowserScale\" val=\"500\"/>\n</PROPERTIES>\n"));
    const auto link = settingsFile().getSiblingFile ("VYR-EQ.xml.pending-linked");
    // Named to match the pending-file pattern.
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    {
        VyrProperties next;
        // The value from the linked file is not applied.
        EXPECT_EQ (next.getProperty ("BrowserScale", {}), "80");
        next.setProperty ("Colors", "dark");
    }

    EXPECT_EQ (settingsOnDisk()["BrowserScale"], "80");
    EXPECT_TRUE (link.isSymbolicLink());
    // The target is untouched as well.
    EXPECT_TRUE (elsewhere.loadFileAsString().contains ("500"));
}

// A value with characters that cannot be stored in the file is changed on its own, and its
// neighbours survive a save and reload unchanged.
TEST_F (VyrPropertiesBaseTest, AValueTheFileCannotHoldNeverChangesAnotherValue)
{
    // Shadows the fixture's home member; a non-ASCII path checked to stay intact beside the bad
    // value.
    const juce::String home (juce::CharPointer_UTF8 ("/home/J\xc3\xbcrgen"));
    const struct { const char* name; juce::juce_wchar bad; } cases[] = {
        { "lone high surrogate", 0xd800 },
        { "lone low surrogate", 0xdfff },
        { "above U+10FFFF", 0x110000 },
        // No XML characters, not even as references.
        { "a control character", 0x01 },
        { "U+FFFE", 0xfffe },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Null-terminated UTF-32, with the bad code point placed between 'a' and 'b'.
        const juce::juce_wchar badText[] = { 'a', c.bad, 'b', 0 };

        {
            VyrProperties properties;
            properties.setProperty ("PreviousSampleSavePathKey", home);
            properties.setProperty ("Colors", juce::String (juce::CharPointer_UTF32 (badText)));
        }

        juce::MemoryBlock bytes;
        ASSERT_TRUE (settingsFile().loadFileAsData (bytes));
        // The file on disk must be strict UTF-8 despite the bad value.
        EXPECT_TRUE (DocumentText::isStrictUtf8 (static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize()));

        // Read and saved again: nothing else changes.
        for (int round = 0; round < 2; ++round)
        {
            VyrProperties properties;
            EXPECT_EQ (properties.getProperty ("PreviousSampleSavePathKey", {}), home);
            // The bad code point comes back as one substitute character between 'a' and 'b'.
            EXPECT_EQ (properties.getProperty ("Colors", {}), juce::String (juce::CharPointer_UTF8 ("a\xef\xbf\xbd" "b")));
            properties.setProperty ("BrowserScale", juce::String (round));
        }
    }
}

// A settings file the user made read-only is neither rewritten nor replaced nor has its mode
// changed.
TEST_F (VyrPropertiesBaseTest, AReadOnlySettingsFileIsLeftAsTheUserMadeIt)
{
    {
        VyrProperties firstRun;
    }

    const auto before = settingsFile().loadFileAsString();
    // Permissions 0444: read-only for everyone.
    ASSERT_EQ (::chmod (settingsFile().getFullPathName().toRawUTF8(), 0444), 0);

    {
        VyrProperties properties;
        // This save attempt must leave the file as it is.
        properties.setProperty ("BrowserScale", "80");
    }

    EXPECT_EQ (settingsFile().loadFileAsString(), before);
    struct stat status {};
    ASSERT_EQ (::stat (settingsFile().getFullPathName().toRawUTF8(), &status), 0);
    // Mode bits unchanged, so the file was not swapped for a new one with other permissions.
    EXPECT_EQ (status.st_mode & 07777, 0444u);
}

// An installation cut short by a size limit is completed by the next start, after which deletions
// by the user are kept.
TEST_F (VyrPropertiesBaseTest, AnInstallCutShortByAFullDiskIsFinishedAtTheNextStart)
{
    {
        // Room for the settings file and the smaller presets only.
        const ScopedFileSizeLimit limit (1500);
        // Under the limit, some presets fail to be written.
        VyrProperties firstRun;
    }

    auto installed = 0;
    for (const auto& [folder, count] : presetFilesPerFolder())
        installed += count;
    // Fewer than all 129 presets were installed.
    ASSERT_LT (installed, factoryPresetCount);

    VyrProperties secondRun;
    // Completed even though sub-folders now exist, which otherwise stops any installation.
    EXPECT_EQ (presetFilesPerFolder(), factoryFolderCounts);

    // Once complete, presets the user deletes stay deleted.
    ASSERT_TRUE (presetsDirectory().getChildFile ("Init.vyreq").deleteFile());
    // The bank was complete before the deletion, so nothing is restored.
    VyrProperties thirdRun;
    EXPECT_FALSE (presetsDirectory().getChildFile ("Init.vyreq").exists());
}

} // namespace
