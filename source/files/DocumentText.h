#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Reads and decodes the text files users and preset packs bring (presets, the settings file,
    the favourites list): only regular files, never more than a limit, and bytes in whatever
    encoding older editors saved them, without handing invalid UTF-8 to the framework's strings. */
class DocumentText
{
public:
    /** Strict UTF-8: no overlong forms, surrogates or code points above U+10FFFF. The framework's
        own check lets some of those through, and its decoder then writes past the text it sized. */
    [[nodiscard]] static bool isStrictUtf8 (const juce::uint8* bytes, size_t size) noexcept;

    /** UTF-8 bytes up to the first zero (a byte-order mark is skipped) as text; nothing when they
        are not strict UTF-8. */
    [[nodiscard]] static std::optional<juce::String> decodeUtf8 (const char* bytes, size_t size);

    /** A file's text: UTF-16 after its byte-order mark, else UTF-8 (a byte-order mark is skipped),
        else, when the bytes are not valid UTF-8, Windows-1252, as older editors save it. */
    [[nodiscard]] static juce::String decode (const juce::uint8* bytes, size_t size);

    /** decode's text as UTF-8 bytes: the bytes themselves, without a copy, when they are plain
        UTF-8 already (no byte-order mark, no zero), as this plug-in writes its files. */
    [[nodiscard]] static juce::MemoryBlock decodeToUtf8 (juce::MemoryBlock bytes);

    /** The bytes of a regular file (links followed) of at most maxBytes; nothing for anything
        else (FIFO, device, folder), a larger file or a read error. Never blocks on opening and
        never reads more than maxBytes + 1 bytes. */
    [[nodiscard]] static std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t maxBytes);
};
