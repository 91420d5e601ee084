// Documents from preset packs and host projects with far more of something than any user writes:
// they cost time in proportion to their size, and what no user writes is cut or refused.

#include "core/VyrCore.h"
#include "core/VyrStateDocument.h"
#include "presets/VyrPresetListBox.h"

#include "../StateBlocks.h"
#include "../UniqueTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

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

/** The text of a state whose root holds count distinct attribute names besides its own, each
    beginning with the prefix (the framework keeps names it has seen for a while). */
juce::String documentWithNames (int count, const juce::String& prefix)
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <vyr curprogram=\"0\" version=\"3\"";

    for (int i = 0; i < count; ++i)
        text << " " << prefix << i << "=\"1\"";

    text << "><program volume=\"0.25\"/></vyr>";
    return text.toString();
}
} // namespace

TEST (DocumentLimits, CharacterReferencesCostLinearTime)
{
    // A description as long as it can be, every character a reference: what the writer writes of
    // a description of ampersands or empty lines.
    constexpr int longestDescription = 8192;
    const auto longest = VyrStateDocument::parse (documentWithReferences (longestDescription));
    ASSERT_NE (longest, nullptr);
    EXPECT_EQ (longest->getStringAttribute ("description"), juce::String::repeatedString ("&", longestDescription));

    // Far more than that, which the framework's parser would take minutes over, reads as it is.
    const auto many = VyrStateDocument::parse (documentWithReferences (200000));
    ASSERT_NE (many, nullptr);
    EXPECT_EQ (many->getStringAttribute ("description").length(), 200000);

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

TEST (DocumentLimits, ManyDistinctNamesAreRefusedAtOnceInLinearTime)
{
    VyrCore core;
    auto& volume = *core.params->parameterMap["volume"];
    const auto untouched = volume.getValue();

    // 13 MB, as a damaged or hostile project may hand it over: refused at once, nothing changed.
    const auto hostile = documentBlock (documentWithNames (1000000, "h"));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    core.setStateInformation (hostile.getData(), (int) hostile.getSize());
    const auto refusalTime = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_LT (refusalTime, 1000.0) << "ms to refuse 1,000,000 names";
    EXPECT_EQ (volume.getValue(), untouched);

    // The same in a preset file.
    const auto folder = makeUniqueTemporaryFolder ("many-names");
    const juce::ScopeGuard removeFolder { [folder] { folder.deleteRecursively(); } };
    const auto file = folder.getChildFile ("Names.vyreq");
    ASSERT_TRUE (file.replaceWithText (documentWithNames (1000000, "f")));
    const auto fileStart = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (VyrStateDocument::parseFile (file), nullptr);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - fileStart, 1000.0) << "ms to refuse the file";

    // Ten times the names take at most twenty times as long; new names in every run.
    const auto blocksOf = [] (int count, const juce::String& prefix)
    {
        std::vector<juce::MemoryBlock> blocks;

        for (int run = 0; run < 3; ++run)
            blocks.push_back (documentBlock (documentWithNames (count, prefix + juce::String (run) + "_")));

        return blocks;
    };

    const auto timeOf = [&core] (const std::vector<juce::MemoryBlock>& blocks)
    {
        size_t run = 0;
        return fastestRun ([&] { const auto& block = blocks[run++]; core.setStateInformation (block.getData(), (int) block.getSize()); });
    };

    const auto smallTime = timeOf (blocksOf (30000, "s")), largeTime = timeOf (blocksOf (300000, "l"));
    EXPECT_LT (largeTime, 20.0 * smallTime + 50.0) << smallTime << " ms for 30,000 names, " << largeTime << " ms for 300,000";

    // A document of ours is still read.
    juce::MemoryBlock own;
    volume.setValueNotifyingHost (0.25f);
    core.getStateInformation (own);
    volume.setValueNotifyingHost (untouched);
    core.setStateInformation (own.getData(), (int) own.getSize());
    EXPECT_FLOAT_EQ (volume.getValue(), 0.25f);
}
