// Documents from preset packs and host projects with far more of something than any user writes:
// they cost time in proportion to their size, and what no user writes is cut or refused.

#include "core/VyrCore.h"
#include "core/VyrStateDocument.h"
#include "presets/VyrPresetListBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace
{
/** The fastest of three runs, in milliseconds. */
double fastestRun (const std::function<void()>& work)
{
    auto fastest = std::numeric_limits<double>::max();

    for (int round = 0; round < 3; ++round)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        fastest = std::min (fastest, juce::Time::getMillisecondCounterHiRes() - start);
    }

    return fastest;
}

juce::String documentWithReferences (int count)
{
    return "<vyr description=\"" + juce::String::repeatedString ("&amp;", count) + "\"><program/></vyr>";
}

juce::String documentWithTags (int count, const juce::String& tag = "tag")
{
    juce::StringArray tags;
    for (int i = 0; i < count; ++i)
        tags.add (juce::String (i) + tag);
    return "<vyr tags=\"" + tags.joinIntoString (" ") + "\"><program/></vyr>";
}
} // namespace

TEST (DocumentLimits, CharacterReferencesInAnAttributeAreCappedAndCostLinearTime)
{
    constexpr auto cap = (int) VyrStateDocument::maxReferencesPerAttribute;
    const auto atCap = VyrStateDocument::parse (documentWithReferences (cap));
    ASSERT_NE (atCap, nullptr);
    EXPECT_EQ (atCap->getStringAttribute ("description"), juce::String::repeatedString ("&", cap));
    EXPECT_EQ (VyrStateDocument::parse (documentWithReferences (cap + 1)), nullptr) << "refused, not cut";

    // Long values with a few references each still parse.
    const auto longValue = "<vyr description=\"" + juce::String::repeatedString ("word&#10;" + juce::String::repeatedString ("x", 60), 1000) + "\"/>";
    EXPECT_NE (VyrStateDocument::parse (longValue), nullptr);

    const auto small = documentWithReferences (20000), large = documentWithReferences (200000);
    const auto smallTime = fastestRun ([&] { [[maybe_unused]] const auto parsed = VyrStateDocument::parse (small); });
    const auto largeTime = fastestRun ([&] { [[maybe_unused]] const auto parsed = VyrStateDocument::parse (large); });
    EXPECT_LT (largeTime, 20.0 * smallTime + 50.0) << smallTime << " ms for 100 kB, " << largeTime << " ms for 1 MB";
}

TEST (DocumentLimits, TagsAreCutVisiblyAndCostLinearTimeOnLoadAndSave)
{
    VyrCore core;

    const auto loadAndSave = [&core] (const juce::String& text)
    {
        const auto document = VyrStateDocument::parse (text);
        ASSERT_NE (document, nullptr);
        ASSERT_TRUE (core.stateDocument->read (document.get()));
        juce::MemoryBlock block;
        core.getStateInformation (block);
    };

    loadAndSave (documentWithTags (30000, juce::String::repeatedString ("t", 100)));
    const auto tags = core.params->presetData.load().tags;
    ASSERT_EQ (tags.size(), VyrPresetListBox::maxTagsPerPreset) << "the first tags, as many as a preset keeps";
    EXPECT_EQ (tags[0], "0" + juce::String::repeatedString ("t", VyrPresetListBox::maxTagLength - 1));

    const auto small = documentWithTags (3000), large = documentWithTags (30000);
    const auto smallTime = fastestRun ([&] { loadAndSave (small); });
    const auto largeTime = fastestRun ([&] { loadAndSave (large); });
    EXPECT_LT (largeTime, 20.0 * smallTime + 50.0) << smallTime << " ms for 3,000 tags, " << largeTime << " ms for 30,000";
}

TEST (DocumentLimits, TheCatalogueReadsTagsInOnePassThatStopsAtTheLimits)
{
    const struct { const char* name; juce::String text; juce::StringArray expected; } cases[] = {
        { "empty", "", {} },
        { "repeated spaces give empty tags", "drum  loop", { "drum", "", "loop" } },
        { "long tag cut", juce::String::repeatedString ("x", 100) + " b", { juce::String::repeatedString ("x", 64), "b" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (VyrPresetListBox::readTags (c.text), c.expected);
    }

    EXPECT_EQ (VyrPresetListBox::readTags (juce::String::repeatedString ("a ", 100000)).size(), VyrPresetListBox::maxTagsPerPreset);
}
