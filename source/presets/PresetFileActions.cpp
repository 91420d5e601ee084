/*
 * Performs file-level preset actions and reports each outcome as a juce::Result rather than
 * throwing. Rename keeps a preset in its folder, duplicate copies it under a free name, delete
 * renames it aside to a ".deleted" name, and writeMetadata rewrites attributes of a state
 * document. Each action first checks that the file still exists. Moves go through
 * moveWithoutReplacing, so an existing destination is never overwritten. On success the new file
 * is handed back through an out parameter, which a failure leaves untouched.
 */
#include "PresetFileActions.h"

#include "files/AtomicFileWriter.h"
#include "VyrPresetListBox.h"
#include "core/VyrEqConstants.h"
#include "core/VyrPropertiesBase.h"
#include "core/VyrStateDocument.h"

#include <cerrno>
#include <cstring>
#include <climits>
#include <tuple>
#include <unordered_set>

juce::Result PresetFileActions::checkPresetName (const juce::String& name)
{
    // Checks are made on the trimmed name because renamePreset uses the trimmed name on disk.
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return juce::Result::fail ("A preset needs a name.");

    // A leading dot would make the file hidden on Unix-like systems, and the menus list only
    // visible files.
    if (trimmed.startsWithChar ('.'))
        return juce::Result::fail ("A preset name cannot start with a dot.");

    if (trimmed.containsAnyOf ("/\\"))
        return juce::Result::fail ("A preset name cannot contain / or \\.");

    // Rejects code points below 0x20 and 0x7f, the ASCII control characters.
    for (const auto c : trimmed)
        if (c < 0x20 || c == 0x7f)
            return juce::Result::fail ("A preset name cannot contain control characters.");

    return juce::Result::ok();
}

juce::Result PresetFileActions::moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    // This early check gives a plain message. The rename itself also refuses an existing target,
    // which covers a file appearing in between (the EEXIST case).
    if (to.exists())
        return juce::Result::fail (to.getFileName() + " exists already.");

    const auto error = AtomicFileWriter::renameWithoutReplacing (from, to);

    if (error == 0)
        return juce::Result::ok();

    if (error == EEXIST)
        return juce::Result::fail (to.getFileName() + " exists already.");

    // Any other errno is reported through strerror.
    return juce::Result::fail ("Cannot rename " + from.getFileName() + ": " + juce::String (std::strerror (error)));
}

juce::Result PresetFileActions::renamePreset (const juce::File& file, const juce::String& name, juce::File& renamed)
{
    if (const auto check = checkPresetName (name); check.failed())
        return check;

    if (! file.existsAsFile())
        return juce::Result::fail ("The preset " + file.getFileName() + " no longer exists.");

    const auto folder = file.getParentDirectory();
    // The original extension is kept exactly, including its letter case.
    const auto target = folder.getChildFile (name.trim() + file.getFileExtension());

    // checkPresetName rules out separators; this guards the promise itself.
    if (target.getParentDirectory() != folder)
        return juce::Result::fail ("A preset stays in its folder.");

    if (target.getFullPathName() == file.getFullPathName())
        return juce::Result::fail ("The preset already has that name.");

    if (target.exists())
        return juce::Result::fail ("A preset named " + name.trim() + " exists already; choose another name.");

    // Anything else (no permission, a name too long for the file system) says so itself.
    if (const auto moved = moveWithoutReplacing (file, target); moved.failed())
        return moved;

    renamed = target;
    return juce::Result::ok();
}

juce::Result PresetFileActions::duplicatePreset (const juce::File& file, juce::File& copy)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("The preset " + file.getFileName() + " no longer exists.");

    // A result equal to file is taken to mean no free name was found.
    const auto target = VyrPropertiesBase::getUniqueFilename (file);

    if (target == file)
        return juce::Result::fail ("No free name for a copy of " + file.getFileName() + ".");

    // The copy is limited to maxDocumentBytes, the size of a state document.
    if (const auto written = AtomicFileWriter::copyToNewFile (file, target, (size_t) VyrStateDocument::maxDocumentBytes); written.failed())
        return written;

    copy = target;
    return juce::Result::ok();
}

juce::Result PresetFileActions::deletePreset (const juce::File& file, juce::File& moved)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("The preset " + file.getFileName() + " no longer exists.");

    // "Lead.vyreq" becomes "Lead.vyreq.deleted" beside it, shortened by fittingName if too long
    // and made unique by getUniqueFilename.
    const auto target = VyrPropertiesBase::getUniqueFilename (file.getSiblingFile (fittingName (file.getFileName(), ".deleted")));

    // The move's error is prefixed so that the user sees which preset could not be deleted.
    if (const auto result = moveWithoutReplacing (file, target); result.failed())
        return juce::Result::fail ("Cannot delete " + file.getFileNameWithoutExtension() + ": " + result.getErrorMessage());

    moved = target;
    return juce::Result::ok();
}

juce::Result PresetFileActions::writeMetadata (const juce::File& file, const MetadataEdit& edit)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("The preset " + file.getFileName() + " no longer exists.");

    // What a preset keeps of each text is all its reader takes back: more is refused, not cut later.
    for (const auto& [text, field, maxLength] : { std::tuple { &edit.author, "author", PresetData::maxAuthorLength },
                                                  std::tuple { &edit.soundbank, "soundbank", PresetData::maxSoundbankLength },
                                                  std::tuple { &edit.description, "description", PresetData::maxDescriptionLength } })
        if (text->has_value() && (*text)->trim().length() > maxLength)
            return juce::Result::fail (PresetData::describeLimit (field, maxLength) + " " + file.getFileNameWithoutExtension() + " is left unchanged.");

    // Length checks come first, so an oversized field fails before the file is read.
    const auto root = VyrStateDocument::parseFile (file);

    if (root == nullptr)
        return juce::Result::fail (file.getFileNameWithoutExtension() + " is not a readable preset; left unchanged.");

    // Another XML document under a preset's name (an image, a bank of several presets) keeps its bytes.
    if (! VyrStateDocument::isStateDocument (*root))
        return juce::Result::fail (file.getFileNameWithoutExtension() + " is not a VYR-EQ preset; left unchanged.");

    // Only fields present in edit change; an absent optional leaves its attribute as it is. Values
    // are trimmed, matching the trimmed length checked above.
    if (edit.author.has_value())
        root->setAttribute (AuthorXmlName, edit.author->trim());

    if (edit.soundbank.has_value())
        root->setAttribute (SoundbankXmlName, edit.soundbank->trim());

    if (edit.tags.has_value())
        root->setAttribute (TagsXmlName, normaliseTags (*edit.tags));

    if (edit.description.has_value())
        root->setAttribute (DescriptionXmlName, edit.description->trim());

    // The whole document is written back as text, and replaceWithText's Result is returned
    // unchanged.
    return AtomicFileWriter::replaceWithText (file, VyrStateDocument::toText (*root));
}

juce::String PresetFileActions::fittingName (const juce::String& name, const juce::String& suffix)
{
    // Room for getUniqueFilename's "_000" as well.
    constexpr size_t maxNameBytes = NAME_MAX - 4;
    auto stem = name;

    // Characters are dropped from the end until name plus suffix fit in NAME_MAX minus 4 bytes of
    // UTF-8; where NAME_MAX is 255 that is 251 bytes. If even the suffix alone is too long, the
    // stem empties and only the suffix is returned.
    while (stem.isNotEmpty() && (stem + suffix).getNumBytesAsUTF8() > maxNameBytes)
        stem = stem.dropLastCharacters (1);

    return stem + suffix;
}

juce::String PresetFileActions::normaliseTags (const juce::String& text)
{
    // Commas and semicolons become spaces, so "bass, warm;pad" splits into three tags.
    const auto spaced = text.replaceCharacters (",;", "  ").trim();
    juce::StringArray tags;
    std::unordered_set<juce::String> seen;

    for (const auto& piece : juce::StringArray::fromTokens (spaced, " ", ""))
    {
        // Only kept tags count toward the limit, so duplicates and empties do not use up slots.
        if (tags.size() >= VyrPresetListBox::maxTagsPerPreset)
            break;

        // Each tag is cut to maxTagLength before the duplicate check, and duplicates are compared
        // in lower case with the first spelling kept: "Pad pad PAD" yields "Pad".
        if (const auto tag = piece.trim().substring (0, VyrPresetListBox::maxTagLength); tag.isNotEmpty() && seen.insert (tag.toLowerCase()).second)
            tags.add (tag);
    }

    return tags.joinIntoString (" ");
}
