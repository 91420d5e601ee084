#include "../ScopedTemporaryHome.h"
#include "files/SettingsFileLock.h"
#include "core/SettingsFileText.h"
#include "core/VyrProperties.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int keysPerWriter = 200;
const char* const homeVariable = "VYREQ_WRITER_HOME";
const char* const prefixVariable = "VYREQ_WRITER_PREFIX";

/** Another process writing settings, as a host that runs each plug-in in a process of its own
    does: this test program again, running only the writer below, in the given home. */
std::unique_ptr<juce::ChildProcess> startWriter (const juce::File& home, const juce::String& prefix)
{
    ::setenv (homeVariable, home.getFullPathName().toRawUTF8(), 1);
    ::setenv (prefixVariable, prefix.toRawUTF8(), 1);
    auto child = std::make_unique<juce::ChildProcess>();
    const auto started = child->start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                            "--gtest_also_run_disabled_tests",
                                                            "--gtest_filter=SettingsWriterProcess.DISABLED_WritesItsKeys" },
                                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    ::unsetenv (homeVariable);
    ::unsetenv (prefixVariable);
    return started ? std::move (child) : nullptr;
}

juce::File settingsFileIn (const juce::File& home)
{
    return home.getChildFile (".mavo/VYR-EQ.xml");
}

/** The keys of one writer missing from values, joined with spaces. */
juce::String missingKeys (const SettingsFileText::Values& values, const juce::String& prefix)
{
    juce::StringArray missing;

    for (int i = 0; i < keysPerWriter; ++i)
        if (const auto it = values.find (prefix + juce::String (i)); it == values.end() || it->second != "value " + juce::String (i))
            missing.add (prefix + juce::String (i));

    return missing.joinIntoString (" ");
}
} // namespace

// Run only as the other process of the tests below.
TEST (SettingsWriterProcess, DISABLED_WritesItsKeys)
{
    const auto home = juce::SystemStats::getEnvironmentVariable (homeVariable, {});
    const auto prefix = juce::SystemStats::getEnvironmentVariable (prefixVariable, {});
    ASSERT_TRUE (home.isNotEmpty() && prefix.isNotEmpty());
    ::setenv ("HOME", home.toRawUTF8(), 1);

    // Both writers start together, so their saves meet.
    const auto go = juce::File (home).getChildFile ("go");
    while (! go.exists())
        juce::Thread::sleep (1);

    VyrProperties properties;

    for (int i = 0; i < keysPerWriter; ++i)
        properties.setProperty (prefix + juce::String (i), "value " + juce::String (i));
}

TEST (SettingsAcrossProcesses, TwoProcessesWritingTogetherKeepEachOthersKeys)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        const ScopedTemporaryHome home;
        // A sub-folder keeps the factory install out.
        ASSERT_TRUE (home.getFolder().getChildFile (".mavo/VYR-EQ/presets/Mine").createDirectory().wasOk());

        const auto first = startWriter (home.getFolder(), "first");
        const auto second = startWriter (home.getFolder(), "second");
        ASSERT_TRUE (first != nullptr && second != nullptr);
        ASSERT_TRUE (home.getFolder().getChildFile ("go").create().wasOk());

        for (auto* writer : { first.get(), second.get() })
        {
            ASSERT_TRUE (writer->waitForProcessToFinish (120000)) << writer->readAllProcessOutput();
            EXPECT_EQ (writer->getExitCode(), 0u) << writer->readAllProcessOutput();
        }

        const auto onDisk = SettingsFileText::read (settingsFileIn (home.getFolder()));
        EXPECT_FALSE (onDisk.damaged);
        EXPECT_EQ (missingKeys (onDisk.values, "first"), juce::String()) << "missing after both wrote";
        EXPECT_EQ (missingKeys (onDisk.values, "second"), juce::String()) << "missing after both wrote";
    }
}

TEST (SettingsAcrossProcesses, AnInstanceClosingWhileAnotherHoldsTheLockWritesNothingAndLosesNothing)
{
    const ScopedTemporaryHome home;
    ASSERT_TRUE (home.getFolder().getChildFile (".mavo/VYR-EQ/presets/Mine").createDirectory().wasOk());
    const auto settingsFile = settingsFileIn (home.getFolder());

    // A first start writes the file; then the lock is held here for as long as the writer runs.
    VyrProperties().setProperty ("BrowserScale", "80");
    const auto before = settingsFile.loadFileAsString();
    ASSERT_TRUE (before.contains ("BrowserScale"));

    {
        const SettingsFileLock held (settingsFile);
        ASSERT_TRUE (held.isLocked());

        const auto writer = startWriter (home.getFolder(), "closing");
        ASSERT_TRUE (writer != nullptr);
        ASSERT_TRUE (home.getFolder().getChildFile ("go").create().wasOk());
        ASSERT_TRUE (writer->waitForProcessToFinish (120000)) << writer->readAllProcessOutput();
        EXPECT_EQ (writer->getExitCode(), 0u) << writer->readAllProcessOutput();

        EXPECT_EQ (settingsFile.loadFileAsString(), before) << "written while another held the lock";
    }

    // The closed instance's keys reach the file with the next instance that saves.
    {
        VyrProperties next;
        EXPECT_EQ (next.getProperty ("closing7", {}), "value 7");
        next.setProperty ("BrowserScale", "90");
    }

    const auto onDisk = SettingsFileText::read (settingsFile);
    EXPECT_EQ (missingKeys (onDisk.values, "closing"), juce::String());
    EXPECT_EQ (onDisk.values.at ("BrowserScale"), "90");
}
