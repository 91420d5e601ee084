#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The file operations of the preset browser: rename, duplicate, delete and metadata writes.
    Each one keeps the preset inside its own folder, never replaces or loses a preset, writes
    atomically and says why it failed; on failure nothing on disk has changed. Message thread. */
class PresetFileActions
{
public:
    /** The metadata fields to write; an empty optional leaves that attribute as it is. */
    struct MetadataEdit
    {
        std::optional<juce::String> author, soundbank, tags, description;
    };

    /** Why name (trimmed) cannot name a preset file: empty, ".", "..", starting with "." (hidden),
        holding a path separator or a control character. Ok when it can. */
    [[nodiscard]] static juce::Result checkPresetName (const juce::String& name);

    /** Gives file the name (trimmed) plus its own extension, in its own folder, never replacing
        an existing file. On success renamed is the new file. */
    static juce::Result renamePreset (const juce::File& file, const juce::String& name, juce::File& renamed);

    /** Copies file to the first free name VyrPropertiesBase::getUniqueFilename gives beside it. */
    static juce::Result duplicatePreset (const juce::File& file, juce::File& copy);

    /** Moves file, in its folder, to its name followed by ".deleted" (made unique), so that it
        drops out of the preset scan but can be recovered. A name too long for that loses
        characters at its end, so that a preset can be deleted whatever the length of its name. */
    static juce::Result deletePreset (const juce::File& file, juce::File& moved);

    /** Writes the edited attributes on the document's root (the document is otherwise rewritten
        as VyrStateDocument::toText writes it). A file that is missing, does not parse or holds
        another document than a preset is left as it was, and so is every file when a field is
        longer than a preset keeps (PresetData). */
    static juce::Result writeMetadata (const juce::File& file, const MetadataEdit& edit);

    /** Tag field text as stored: "," and ";" become spaces, pieces are trimmed, empty pieces and
        repeats (ignoring case; the first form stays) dropped, the rest joined by single spaces;
        at most VyrPresetListBox::maxTagsPerPreset tags, each cut to maxTagLength characters, as the
        catalogue reads them. */
    [[nodiscard]] static juce::String normaliseTags (const juce::String& text);

private:
    /** Renames from to to, failing rather than replacing an existing to. */
    static juce::Result moveWithoutReplacing (const juce::File& from, const juce::File& to);
    /** name + suffix, with characters dropped from the end of name until it fits a file name with
        room for a uniqueness counter. */
    [[nodiscard]] static juce::String fittingName (const juce::String& name, const juce::String& suffix);
};
