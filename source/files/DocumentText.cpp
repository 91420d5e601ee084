/*
 * Turns raw file bytes into framework strings without ever handing the framework invalid UTF-8.
 * readRegularFile fetches a bounded regular file. decode picks UTF-16 by its byte-order mark, then
 * strict UTF-8, then Windows-1252. decodeToUtf8 returns the bytes untouched when they are already
 * plain strict UTF-8. isStrictUtf8 is the gate that every UTF-8 path passes. The two private
 * decoders collect UTF-32 code points, which fromCodePoints turns into a string. Every decoder
 * stops at the first zero byte or unit, so no string carries an embedded zero.
 */
#include "DocumentText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
[[nodiscard]] juce::String fromCodePoints (std::vector<juce::juce_wchar>& codePoints)
{
    // CharPointer_UTF32 reads up to a zero code point; the decoders stop at the first zero, so
    // this terminator is the only one.
    codePoints.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (codePoints.data()));
}

/** UTF-16 code units after a byte-order mark, up to the first zero unit; an unpaired surrogate
    becomes U+FFFD and an odd last byte is dropped. */
[[nodiscard]] juce::String decodeUtf16 (const juce::uint8* bytes, size_t size, bool bigEndian)
{
    const auto unitAt = [bytes, bigEndian] (size_t i)
    {
        return (juce::uint32) (bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8));
    };

    std::vector<juce::juce_wchar> codePoints;
    codePoints.reserve (size / 2 + 1);

    for (size_t i = 0; i + 1 < size; i += 2)
    {
        const auto unit = unitAt (i);

        if (unit == 0)
            break;

        // A high surrogate pairs only when a whole low unit follows. D83D then DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600, and both units are used.
        if (unit >= 0xd800 && unit <= 0xdbff && i + 3 < size)
        {
            if (const auto low = unitAt (i + 2); low >= 0xdc00 && low <= 0xdfff)
            {
                codePoints.push_back ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
                i += 2;
                continue;
            }
        }

        // A lone low surrogate, or a high one not followed by a low one, becomes U+FFFD.
        codePoints.push_back ((juce::juce_wchar) (unit >= 0xd800 && unit <= 0xdfff ? 0xfffd : unit));
    }

    return fromCodePoints (codePoints);
}

/** Bytes up to the first zero as Windows-1252: Latin-1 with printable characters in 0x80 to 0x9f
    (the five codes Windows leaves undefined keep their Latin-1 meaning). */
[[nodiscard]] juce::String decodeWindows1252 (const juce::uint8* bytes, size_t size)
{
    static constexpr juce::juce_wchar from0x80[32] {
        0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
        0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178
    };

    std::vector<juce::juce_wchar> codePoints;
    codePoints.reserve (size + 1);

    // Bytes 0x80 to 0x9f go through the table; every other byte is its own code point.
    for (size_t i = 0; i < size && bytes[i] != 0; ++i)
        codePoints.push_back (bytes[i] >= 0x80 && bytes[i] < 0xa0 ? from0x80[bytes[i] - 0x80] : (juce::juce_wchar) bytes[i]);

    return fromCodePoints (codePoints);
}
} // namespace

//==============================================================================
bool DocumentText::isStrictUtf8 (const juce::uint8* bytes, size_t size) noexcept
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        // The lead byte fixes the length and the smallest code point that length may hold.
        // Continuation bytes (0x80 to 0xbf) and leads of 0xf8 and above fall to the refusal.
        if ((lead & 0xe0) == 0xc0)      { length = 2; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { length = 3; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { length = 4; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                            return false;

        // A sequence cut short by the end of the bytes is refused rather than read past them.
        if (size - i < length)
            return false;

        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }

        // C0 80 builds 0, which is below 0x80, so the overlong form is refused. ED A0 80 builds
        // 0xD800, a surrogate. F4 90 80 80 builds 0x110000, which is above the range.
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += length;
    }

    return true;
}

std::optional<juce::String> DocumentText::decodeUtf8 (const char* bytes, size_t size)
{
    // The text ends at the first zero byte, so a zero-padded file decodes to what comes before the
    // padding.
    size = (size_t) (std::find (bytes, bytes + size, '\0') - bytes);

    if (size >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    // Checked after the cut and after the mark is skipped, so neither a trailing zero nor a mark
    // fails the check.
    if (! isStrictUtf8 (reinterpret_cast<const juce::uint8*> (bytes), size))
        return {};

    return juce::String::fromUTF8 (bytes, (int) size);
}

juce::String DocumentText::decode (const juce::uint8* bytes, size_t size)
{
    // The UTF-16 marks are tested first. Neither is strict UTF-8, so without these tests such
    // files would read as Windows-1252.
    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe)
        return decodeUtf16 (bytes + 2, size - 2, false);

    if (size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff)
        return decodeUtf16 (bytes + 2, size - 2, true);

    if (const auto utf8 = decodeUtf8 (reinterpret_cast<const char*> (bytes), size))
        return *utf8;

    // Invalid UTF-8 after a UTF-8 mark still reads as Windows-1252, without the mark's three
    // bytes.
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return decodeWindows1252 (bytes + 3, size - 3);

    return decodeWindows1252 (bytes, size);
}

juce::MemoryBlock DocumentText::decodeToUtf8 (juce::MemoryBlock bytes)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();
    // A UTF-16 byte-order mark is no UTF-8, so the strict check sends it to decode as well.
    const auto marked = size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf;

    // Bytes with no mark, no zero and strict UTF-8 come back as they are, since decode would give
    // the same text.
    if (! marked && std::memchr (data, 0, size) == nullptr && isStrictUtf8 (data, size))
        return bytes;

    const auto text = decode (data, size);
    // The decoded text is copied out as UTF-8, without its terminating zero.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

std::optional<juce::MemoryBlock> DocumentText::readRegularFile (const juce::File& file, size_t maxBytes)
{
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (descriptor < 0)
        return {};

    const juce::ScopeGuard closeDescriptor { [descriptor] { ::close (descriptor); } };
    struct stat status {};

    // The checks use the open descriptor, so the file tested is the one read even if the path
    // changes meanwhile; open has already followed any link.
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode) || (juce::uint64) status.st_size > maxBytes)
        return {};

    // The size may change while reading; one byte more than allowed is enough to refuse.
    juce::MemoryBlock bytes ((size_t) status.st_size + 1);
    size_t total = 0;

    // Reads until end of file, doubling the buffer up to maxBytes + 1. With maxBytes 100 and a
    // stated size of 10, a growing file fills 11, then 22, 44, 88 and 101 bytes, and a full buffer
    // of 101 is refused.
    for (;;)
    {
        if (total == bytes.getSize())
        {
            if (total > maxBytes)
                return {};

            bytes.setSize (std::min (total * 2, maxBytes + 1));
        }

        const auto count = ::read (descriptor, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);

        // A read interrupted by a signal is tried again.
        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
            return {};

        if (count == 0)
            break;

        total += (size_t) count;
    }

    if (total > maxBytes)
        return {};

    // Drops the spare byte and any unused space.
    bytes.setSize (total);
    return bytes;
}
