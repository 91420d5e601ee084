#include "CatalogueFixture.h"
#include "../ScopedTemporaryHome.h"
#include "core/VyrProperties.h"
#include "files/TemporaryFileName.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
/** A file as a killed save leaves it, last written age ago. */
juce::File leave (const juce::File& file, juce::RelativeTime age = juce::RelativeTime::minutes (2))
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<vyr");
    file.setLastModificationTime (juce::Time::getCurrentTime() - age);
    return file;
}

/** This process as a writer, changed by change. */
TemporaryFileName::Writer writer (const std::function<void (TemporaryFileName::Writer&)>& change = nullptr)
{
    auto result = TemporaryFileName::thisProcess();

    if (change != nullptr)
        change (result);

    return result;
}
} // namespace

TEST (LeftoverTemporaries, OnlyTheLeftoversOfWritersThatAreGoneGoAndOnlyWhereThePlugInWrites)
{
    const ScopedTemporaryHome home;
    const auto settingsFolder = home.getFolder().getChildFile (".mavo");
    const auto presets = settingsFolder.getChildFile ("VYR-EQ/presets");
    const auto outside = home.getFolder().getChildFile ("Shared");

    // A sub-folder keeps the factory install out; another folder is linked in from outside.
    const auto kick = leave (presets.getChildFile ("Mine/Kick.vyreq"));
    ASSERT_TRUE (outside.createDirectory().wasOk());
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), presets.getChildFile ("Linked").getFullPathName().toRawUTF8()), 0);

    const auto samePidLaterStart = writer ([] (auto& w) { w.startTicks += 1; });
    const auto previousBoot = writer ([] (auto& w) { w.boot = "0123456789abcdef"; });
    const auto otherMachine = writer ([] (auto& w) { w.machine = "fedcba9876543210"; w.boot = "0123456789abcdef"; });
    const auto otherPidNamespace = writer ([] (auto& w) { w.pidNamespace += 1; w.startTicks += 1; });

    const struct { const char* name; juce::File file; bool removed; } cases[] = {
        // Writers that are gone: their process id now names another process, or the system has restarted since.
        { "settings folder, writer gone", leave (settingsFolder.getChildFile (TemporaryFileName::make (samePidLaterStart))), true },
        { "top of the presets, writer gone", leave (presets.getChildFile (TemporaryFileName::make (samePidLaterStart))), true },
        { "deeper, previous boot", leave (presets.getChildFile ("Mine/Deep/" + TemporaryFileName::make (previousBoot))), true },
        // A save under way keeps its temporary file, however long its disk takes.
        { "a save of this process", leave (presets.getChildFile ("Mine/" + TemporaryFileName::make (writer())), juce::RelativeTime::hours (1)), false },
        { "settings, a save of this process", leave (settingsFolder.getChildFile (TemporaryFileName::make (writer()))), false },
        // Writers this process cannot see.
        { "another machine", leave (presets.getChildFile ("Mine/" + TemporaryFileName::make (otherMachine))), false },
        { "another process namespace", leave (presets.getChildFile ("Mine/" + TemporaryFileName::make (otherPidNamespace))), false },
        // Nobody's files but the user's, behind a link from outside.
        { "linked from outside", leave (outside.getChildFile (TemporaryFileName::make (samePidLaterStart))), false },
        // Older versions' names carry no writer: the user may have named a file so.
        { "older name", leave (presets.getChildFile ("Mine/.vyr-Ab12Cd")), false },
        { "older name in the settings folder", leave (settingsFolder.getChildFile (".vyr-Xy34Zw")), false },
        { "not a name this plug-in makes", leave (presets.getChildFile ("Mine/.vyr-notes.txt")), false },
        { "a writer's name cut short", leave (presets.getChildFile ("Mine/" + TemporaryFileName::make (samePidLaterStart).upToLastOccurrenceOf (".", false, false))), false },
    };

    {
        VyrProperties start;
    }

    VyrPresetListBox list (1.0f, presets.getFullPathName());
    CatalogueFixture::scan (list, presets);
    ASSERT_EQ (list.allPresets.size(), 1);
    EXPECT_TRUE (kick.existsAsFile());

    for (const auto& c : cases)
        EXPECT_EQ (c.file.existsAsFile(), ! c.removed) << c.name << ": " << c.file.getFileName();
}

TEST (LeftoverTemporaries, ASaveNamesItsTemporaryFileAfterItsWriter)
{
    // A save cut short between writing and renaming leaves its temporary file as it is.
    const auto name = TemporaryFileName::make (TemporaryFileName::thisProcess());
    const auto parsed = TemporaryFileName::parse (name.toRawUTF8());
    ASSERT_TRUE (parsed.has_value()) << name;
    EXPECT_EQ (parsed->pid, (int) ::getpid());
    EXPECT_FALSE (TemporaryFileName::isGone (*parsed));
    EXPECT_TRUE (name.startsWith (".vyr-"));
    EXPECT_FALSE (name.endsWithIgnoreCase (".vyreq"));
    EXPECT_NE (TemporaryFileName::make (*parsed), name) << "each save its own name";
}
