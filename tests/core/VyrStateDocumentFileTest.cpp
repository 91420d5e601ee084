/*
 * Checks that preset files in several text encodings, or damaged or refused files, are read the
 * same way by two readers: VyrCore::loadPreset, which changes the processor, and
 * VyrPresetListBox::loadXmlData, which fills a PresetData record with metadata only. Helper
 * functions build the exact bytes of each file, and writeFile puts them in the fixture's temporary
 * folder. Each case then loads that file into both readers. A refused or cut file must fail
 * without changing the processor's state, name or path, and must leave a record's fields as they
 * were.
 */
#include "core/VyrCore.h"
#include "presets/VyrPresetListBox.h"
#include "../ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

Bytes utf8Of (const juce::String& text)
{
    // toRawUTF8 ends in a terminator, but getNumBytesAsUTF8 does not count it, so the copy holds
    // only the text bytes.
    const auto* raw = text.toRawUTF8();
    return Bytes (raw, raw + text.getNumBytesAsUTF8());
}

/** UTF-16 with its byte-order mark, little- or big-endian. */
Bytes utf16Of (const juce::String& text, bool bigEndian)
{
    // The byte-order mark comes first, with the unit 0xfeff in the byte order that the chosen
    // endianness uses.
    Bytes bytes { bigEndian ? (juce::uint8) 0xfe : (juce::uint8) 0xff, bigEndian ? (juce::uint8) 0xff : (juce::uint8) 0xfe };

    for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
    {
        // One code unit at a time: CharPointer_UTF16 yields whole code points, so split surrogates.
        const auto addUnit = [&] (juce::uint32 unit)
        {
            bytes.push_back ((juce::uint8) (bigEndian ? unit >> 8 : unit & 0xff));
            bytes.push_back ((juce::uint8) (bigEndian ? unit & 0xff : unit >> 8));
        };

        // A code point above the basic plane becomes two units. For 0x10437, 0x437 >> 10 is 1,
        // giving 0xd801, and 0x437 & 0x3ff is 0x37, giving 0xdc37.
        if (const auto c = (juce::uint32) *p; c >= 0x10000)
        {
            addUnit (0xd800 + ((c - 0x10000) >> 10));
            addUnit (0xdc00 + ((c - 0x10000) & 0x3ff));
        }
        else
        {
            addUnit (c);
        }
    }

    return bytes;
}

/** Windows-1252 for the characters used here. */
Bytes windows1252Of (const juce::String& text)
{
    // Maps the few code points above 0xff that the test strings use to their single Windows-1252
    // bytes; every other character must already be below 0x100.
    const std::pair<juce::juce_wchar, juce::uint8> upper[] { { 0x20ac, 0x80 }, { 0x2013, 0x96 }, { 0x201c, 0x93 }, { 0x201d, 0x94 } };
    Bytes bytes;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;

        for (const auto& [codePoint, byte] : upper)
            if (c == codePoint)
                c = byte;

        // A character the table does not cover fails the test here; the byte is still pushed, so
        // the helper still returns a result.
        EXPECT_LT (c, 0x100u) << "not in Windows-1252";
        bytes.push_back ((juce::uint8) c);
    }

    return bytes;
}

juce::File writeFile (const juce::File& file, const Bytes& bytes)
{
    EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    return file;
}

const juce::String author = juce::CharPointer_UTF8 ("J\xc3\xbcrgen");
const juce::String description = juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x80\x93 5 \xe2\x82\xac \xe2\x80\x9cwarm\xe2\x80\x9d");

// Builds a version 3 document with CRLF line ends whose declaration names the given encoding, so a
// case can pair the declaration with matching or mismatched bytes; volume 0.25 is checked after
// loading.
juce::String presetText (const juce::String& encoding, const juce::String& descriptionText)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n<vyr curprogram=\"0\" version=\"3\" author=\"" + author
           + "\" description=\"" + descriptionText + "\" soundbank=\"Bank\">\r\n  <program volume=\"0.25\" programname=\"x\"/>\r\n</vyr>\r\n";
}

float volumeValueOf (VyrCore& core)
{
    // Index 1 is read as the volume that the preset's volume attribute sets, as the 0.25
    // expectation below requires.
    return core.getParameters()[1]->getValue();
}

class VyrStateDocumentFileTest : public ::testing::Test
{
protected:
    ScopedTemporaryHome home;
};

TEST_F (VyrStateDocumentFileTest, PresetFilesInOtherEncodingsLoadWithTheirTextIntact)
{
    // One document in six encodings, including UTF-8 with a byte-order mark and Windows-1252 bytes
    // under a UTF-8 declaration; both readers must return the author and description unchanged.
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] {
        { "UTF-8", utf8Of (presetText ("UTF-8", description)) },
        { "UTF-8 with byte-order mark", [] { auto b = utf8Of (presetText ("UTF-8", description)); b.insert (b.begin(), { 0xef, 0xbb, 0xbf }); return b; }() },
        { "UTF-16 little-endian", utf16Of (presetText ("UTF-16", description), false) },
        { "UTF-16 big-endian", utf16Of (presetText ("UTF-16", description), true) },
        { "Windows-1252", windows1252Of (presetText ("windows-1252", description)) },
        { "Windows-1252 declared as UTF-8", windows1252Of (presetText ("UTF-8", description)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeFile (home.getFolder().getChildFile ("encoded.vyreq"), c.bytes);

        VyrCore core;
        ASSERT_TRUE (core.loadPreset (file).wasOk());
        EXPECT_EQ (core.params->presetData.load().author, author);
        EXPECT_EQ (core.params->presetData.load().description, description);
        EXPECT_FLOAT_EQ (volumeValueOf (core), 0.25f);

        PresetData record;
        record.filePath = file.getFullPathName();
        // The list box reads metadata only; soundbank is checked on this side alone.
        VyrPresetListBox::loadXmlData (record);
        EXPECT_EQ (record.author, author);
        EXPECT_EQ (record.description, description);
        EXPECT_EQ (record.soundbank, "Bank");
    }
}

TEST_F (VyrStateDocumentFileTest, DamagedUtf16IsDecodedWithoutRunningPastTheFile)
{
    // A character outside the basic plane (a surrogate pair), then a lone high surrogate before a
    // plain character, and an odd byte at the very end.
    const juce::String clef = juce::CharPointer_UTF8 ("\xf0\x9d\x84\x9e");
    const auto text = presetText ("UTF-16", clef + "|@x");
    // The '@' marks where the damaged bytes go; only the text on either side of it is encoded
    // normally.
    auto bytes = utf16Of (text.upToFirstOccurrenceOf ("@", false, false), false);
    bytes.insert (bytes.end(), { 0x34, 0xd8 });
    const auto rest = utf16Of (text.fromFirstOccurrenceOf ("@", false, false), false);
    // Skipping two bytes drops the second encoding's byte-order mark, so the stream holds only
    // one.
    bytes.insert (bytes.end(), rest.begin() + 2, rest.end());
    bytes.push_back ('\n');

    // The lone high surrogate decodes to the replacement character 0xfffd, while the valid pair
    // before it and the characters after it survive.
    const auto expected = clef + "|" + juce::String::charToString (0xfffd) + "x";
    const auto file = writeFile (home.getFolder().getChildFile ("damaged.vyreq"), bytes);
    VyrCore core;
    ASSERT_TRUE (core.loadPreset (file).wasOk());
    EXPECT_EQ (core.params->presetData.load().description, expected);

    // Without the odd byte the document stays whole; cut to almost nothing there is none.
    for (size_t size : { bytes.size() - 1, (size_t) 3, (size_t) 2, (size_t) 1 })
    {
        SCOPED_TRACE (size);
        // Dropping only the last byte leaves an even count and a whole document. 3, 2 or 1 bytes
        // hold at most the byte-order mark and half a unit, so the description must come back
        // empty.
        const auto cut = writeFile (home.getFolder().getChildFile ("cut.vyreq"), Bytes (bytes.begin(), bytes.begin() + (long) size));
        PresetData record;
        record.filePath = cut.getFullPathName();
        VyrPresetListBox::loadXmlData (record);
        EXPECT_EQ (record.description, size == bytes.size() - 1 ? expected : juce::String());
    }
}

TEST_F (VyrStateDocumentFileTest, HostileFilesAreRefusedByTheLoaderAndTheMetadataReader)
{
    const auto deep = juce::String ("<vyr author=\"deep\">") + juce::String::repeatedString ("<a>", 200000);

    const struct
    {
        const char* name;
        juce::String text;
    } cases[] {
        { "processing instruction inside the root", "<vyr author=\"pi\"><program> <?x y?>text</program></vyr>" },
        { "deep nesting", deep },
        { "document type with a self-referencing entity", "<!DOCTYPE vyr [<!ENTITY e \"&e;\">]><vyr author=\"&e;\"/>" },
        { "foreign root", "<programs><vyr version=\"3\" author=\"inner\"/></programs>" },
        { "truncated text", "<vyr author=\"cut\" version=\"3\"><program volume=\"0.1\"><parametriceq><eq" },
        { "truncated inside the root tag", "<vyr author=\"cut\" version=\"3\" " },
    };

    VyrCore core;
    // Parameter 1, the metadata, the name and the path are set away from their defaults, so any
    // change made by a refused load shows up.
    core.getParameters()[1]->setValueNotifyingHost (0.6f);
    auto metadata = core.params->presetData.load();
    metadata.author = "Before";
    core.params->presetData.store (metadata);
    core.programName.store ("Busy");
    core.programFullPath.store ("/before.vyreq");
    const auto before = core.getCurrentProgramStateInformationAsXml (true)->toString();

    for (const auto& c : cases)
    {
        for (const auto utf16 : { false, true })
        {
            SCOPED_TRACE (std::string (c.name) + (utf16 ? " (UTF-16)" : " (UTF-8)"));
            // Each refused text is tried as UTF-8 and as UTF-16 little-endian with a byte-order
            // mark.
            const auto file = writeFile (home.getFolder().getChildFile ("hostile.vyreq"), utf16 ? utf16Of (c.text, false) : utf8Of (c.text));

            EXPECT_TRUE (core.loadPreset (file).failed());
            EXPECT_EQ (core.getCurrentProgramStateInformationAsXml (true)->toString(), before);
            EXPECT_EQ (core.programName.load(), "Busy");
            EXPECT_EQ (core.programFullPath.load(), "/before.vyreq");

            PresetData record;
            record.filePath = file.getFullPathName();
            // The record's author is set before the read, so a reader that wrote any value on
            // refusal would be caught.
            record.author = "Before";
            VyrPresetListBox::loadXmlData (record);
            EXPECT_EQ (record.author, "Before");
        }
    }
}
} // namespace
