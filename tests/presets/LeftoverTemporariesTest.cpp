#include "CatalogueFixture.h"
#include "../ScopedTemporaryHome.h"
#include "core/VyrProperties.h"

#include <gtest/gtest.h>

namespace
{
/** A file as a killed save leaves it, last written age ago. */
juce::File leave (const juce::File& file, juce::RelativeTime age)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<vyr");
    file.setLastModificationTime (juce::Time::getCurrentTime() - age);
    return file;
}
} // namespace

TEST (LeftoverTemporaries, AbandonedTemporariesGoAtTheNextStartOrScanAndNothingElseDoes)
{
    const ScopedTemporaryHome home;
    const auto settingsFolder = home.getFolder().getChildFile (".mavo");
    const auto presets = settingsFolder.getChildFile ("VYR-EQ/presets");
    const auto old = juce::RelativeTime::minutes (2), recent = juce::RelativeTime::seconds (5);

    // A sub-folder keeps the factory install out.
    const auto kick = leave (presets.getChildFile ("Mine/Kick.vyreq"), old);
    const auto settingsLeftover = leave (settingsFolder.getChildFile (".vyr-Ab12Cd"), old);
    const auto topLeftover = leave (presets.getChildFile (".vyr-Xy34Zw"), old);
    const auto nestedLeftover = leave (presets.getChildFile ("Mine/Deep/.vyr-Q9w8E7"), old);
    // A save may still be writing this one.
    const auto underWay = leave (presets.getChildFile ("Mine/.vyr-Fresh1"), recent);
    // Not names this plug-in makes.
    const auto userFiles = { leave (presets.getChildFile ("Mine/.vyr-notes.txt"), old),
                             leave (presets.getChildFile ("Mine/.vyr-Ab12C"), old),
                             leave (presets.getChildFile ("Mine/.vyr-Ab_2Cd"), old),
                             leave (presets.getChildFile ("Mine/vyr-Ab12Cd"), old) };

    {
        VyrProperties start;
        EXPECT_FALSE (settingsLeftover.exists());
        EXPECT_FALSE (topLeftover.exists());
    }

    VyrPresetListBox list (1.0f, presets.getFullPathName());
    CatalogueFixture::scan (list, presets);
    ASSERT_EQ (list.allPresets.size(), 1);

    EXPECT_FALSE (nestedLeftover.exists());
    EXPECT_TRUE (underWay.existsAsFile());
    EXPECT_TRUE (kick.existsAsFile());

    for (const auto& file : userFiles)
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
}
