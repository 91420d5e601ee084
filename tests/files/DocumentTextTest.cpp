/*
 * Checks that DocumentText::decodeToUtf8 and DocumentText::decode agree on byte sequences in
 * several encodings, each case giving the UTF-8 it must become. For non-empty bytes that are
 * already plain UTF-8, the block must come back without being copied.
 */
#include "files/DocumentText.h"

#include <gtest/gtest.h>

#include <string>

TEST (DocumentText, DecodedToUtf8AFileReadsAsDecodedAndPlainUtf8IsTakenAsItIs)
{
    const struct { const char* name; std::string bytes; const char* utf8; bool asItIs; } cases[] = {
        { "UTF-8", "/Caf\xc3\xa9\r\n/B", "/Caf\xc3\xa9\r\n/B", true },
        { "nothing", "", "", true },
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf/Caf\xc3\xa9", "/Caf\xc3\xa9", false },
        { "UTF-8 up to a zero", std::string ("/A\r\n/B\0/C", 9), "/A\r\n/B", false },
        { "UTF-16 little-endian", std::string ("\xff\xfe/\0\xe9\0", 6), "/\xc3\xa9", false },
        { "UTF-16 big-endian", std::string ("\xfe\xff\0/\0\xe9", 6), "/\xc3\xa9", false },
        { "Windows-1252", "/Caf\xe9 \x80", "/Caf\xc3\xa9 \xe2\x82\xac", false },
        { "an overlong form, as Windows-1252", "/\xc0\xaf", "/\xc3\x80\xc2\xaf", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryBlock bytes (c.bytes.data(), c.bytes.size());
        // The data pointer is taken before the block is moved in, so the check below can tell
        // whether the same bytes came back.
        const auto* read = bytes.getData();
        const auto utf8 = DocumentText::decodeToUtf8 (std::move (bytes));

        EXPECT_EQ (std::string (static_cast<const char*> (utf8.getData()), utf8.getSize()), c.utf8);
        const auto decoded = DocumentText::decode (static_cast<const juce::uint8*> (static_cast<const void*> (c.bytes.data())), c.bytes.size());
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (utf8.getData()), (int) utf8.getSize()), decoded);

        // Only cases marked asItIs with at least one byte are checked for reuse of the block.
        if (c.asItIs && ! c.bytes.empty())
        {
            EXPECT_EQ (utf8.getData(), read) << "not copied";
        }
    }
}
