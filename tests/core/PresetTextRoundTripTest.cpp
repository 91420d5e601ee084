// Texts users type into a preset's fields, in any script, of any length, with line breaks and the
// characters XML has to escape: whatever the plug-in saves, in its host state or a preset file, it
// restores. A text longer than its field holds comes back cut to the field's length, never as an
// unreadable state.

#include "core/VyrCore.h"
#include "core/VyrStateDocument.h"
#include "presets/VyrPresetListBox.h"
#include "../PresetTexts.h"
#include "../StateBlocks.h"
#include "../UniqueTemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
/** What each field keeps of a text: the description 8,192 characters, author and soundbank 1,024. */
constexpr int descriptionLength = 8192, authorLength = 1024;

using namespace preset_texts;

std::vector<Text> texts()
{
    const auto mixed = juce::String (juce::CharPointer_UTF8 ("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d "
                                                            "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87 "
                                                            "\xce\xb3\xce\xb5\xce\xb9\xce\xac \xe0\xb8\xaa\xe0\xb8\xa7\xe0\xb8\xb1\xe0\xb8\xaa\xe0\xb8\x94\xe0\xb8\xb5 caf\xc3\xa9 "));

    return {
        { "Cyrillic, 4,097 characters", repeatedTo (cyrillic, 4097) },
        { "Japanese, 5,000 characters", repeatedTo (japanese, 5000) },
        { "Japanese, as long as a description holds", repeatedTo (japanese, descriptionLength) },
        { "Japanese, longer than a description holds", repeatedTo (japanese, 20000) },
        { "emoji outside the basic plane", repeatedTo (emoji, 6000) },
        { "Arabic, Hebrew, Devanagari, Greek, Thai and Latin", repeatedTo (mixed, 7000) },
        { "5,000 lines", repeatedTo ("l\n", 5000 * 2 - 1) },
        { "4,000 Windows lines", juce::String::repeatedString ("\r\n", 4000) },
        { "4,100 ampersands", juce::String::repeatedString ("&", 4100) },
        { "ampersands, as many as a description holds", juce::String::repeatedString ("&", descriptionLength) },
        { "markup characters", repeatedTo ("<a href=\"x\">'&amp;'</a> ", 6000) },
        { "tabs and control characters", repeatedTo (juce::String ("\t\x01x\x1f"), 3000) },
        { "short ASCII", "Warm low end" },
    };
}

enum class Field { description, author, tags };

struct NamedField
{
    const char* name;
    Field field;
};

constexpr NamedField fields[] = { { "description", Field::description }, { "author", Field::author }, { "tags", Field::tags } };

/** The field's value in a metadata record, tags joined as the document writes them. */
juce::String valueOf (const PresetData& data, Field field)
{
    switch (field)
    {
        case Field::description: return data.description;
        case Field::author:      return data.author;
        case Field::tags:        return data.tags.joinIntoString (" ");
    }

    return {};
}

/** The record as a user's typing leaves it (tags as the tag field stores them). */
PresetData typed (Field field, const juce::String& text)
{
    PresetData data;

    switch (field)
    {
        case Field::description: data.description = text; break;
        case Field::author:      data.author = text; break;
        case Field::tags:
            data.tags = VyrPresetListBox::readTags (text);
            data.tags.removeDuplicates (true);
            data.tags.removeEmptyStrings();
            break;
    }

    return data;
}

/** What the field holds of the text: all of it, or as much as the field keeps. */
juce::String expected (Field field, const juce::String& text)
{
    switch (field)
    {
        case Field::description: return text.substring (0, descriptionLength);
        case Field::author:      return text.substring (0, authorLength);
        case Field::tags:        return valueOf (typed (field, text), field);
    }

    return {};
}

constexpr float savedVolume = 0.25f;

juce::RangedAudioParameter& volumeOf (VyrCore& core)
{
    return *core.params->parameterMap["volume"];
}

/** A processor whose state holds the text in the field, and its volume away from the default. */
void prepareSource (VyrCore& source, Field field, const juce::String& text)
{
    volumeOf (source).setValueNotifyingHost (savedVolume);
    source.params->presetData.store (typed (field, text));
}
} // namespace

TEST (PresetTextRoundTrip, HostStateRestoresEveryTextInEveryField)
{
    VyrCore source, target;

    for (const auto& field : fields)
    {
        for (const auto& [name, text] : texts())
        {
            SCOPED_TRACE (juce::String (field.name) + ": " + name);
            prepareSource (source, field.field, text);
            juce::MemoryBlock block;
            source.getStateInformation (block);

            target.setStateInformation (block.getData(), (int) block.getSize());

            EXPECT_FLOAT_EQ (volumeOf (target).getValue(), savedVolume) << "the state was not restored";
            EXPECT_EQ (valueOf (target.params->presetData.load(), field.field), expected (field.field, text));
            volumeOf (target).setValueNotifyingHost (volumeOf (target).getDefaultValue());
        }
    }
}

TEST (PresetTextRoundTrip, PresetFileRestoresEveryTextInEveryField)
{
    const auto folder = makeUniqueTemporaryFolder ("preset-texts");
    const juce::ScopeGuard removeFolder { [folder] { folder.deleteRecursively(); } };
    VyrCore source, target;

    for (const auto& field : fields)
    {
        for (const auto& [name, text] : texts())
        {
            SCOPED_TRACE (juce::String (field.name) + ": " + name);
            prepareSource (source, field.field, text);
            const auto file = folder.getChildFile ("Text.vyreq");
            ASSERT_TRUE (source.stateDocument->savePresetFile (file).wasOk());

            const auto loaded = target.stateDocument->loadPresetFile (file);

            EXPECT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
            EXPECT_FLOAT_EQ (volumeOf (target).getValue(), savedVolume);
            EXPECT_EQ (valueOf (target.params->presetData.load(), field.field), expected (field.field, text));
            volumeOf (target).setValueNotifyingHost (volumeOf (target).getDefaultValue());
        }
    }
}

TEST (PresetTextRoundTrip, AsciiStatesAreWrittenAsTheFrameworkWritesThemAndOtherScriptsAsUtf8)
{
    const auto folder = makeUniqueTemporaryFolder ("preset-bytes");
    const juce::ScopeGuard removeFolder { [folder] { folder.deleteRecursively(); } };
    VyrCore core;
    volumeOf (core).setValueNotifyingHost (savedVolume);
    core.customColours.store (CustomColours { juce::Colour (0xff102030), juce::Colour (0xffeeddcc) });

    PresetData ascii;
    ascii.author = "Bea & Co <studio>";
    ascii.description = "Two lines\r\nwith \"quotes\" and 'apostrophes'\tand a tab";
    ascii.soundbank = "Mix";
    ascii.tags = { "warm", "bass" };
    core.params->presetData.store (ascii);

    // The host state: byte for byte what the framework's copyXmlToBinary gives.
    juce::MemoryBlock block, framework;
    core.getStateInformation (block);
    juce::AudioProcessor::copyXmlToBinary (*core.stateDocument->write (true), framework);
    EXPECT_TRUE (block == framework);

    // The preset file: byte for byte the framework's default text format.
    const auto file = folder.getChildFile ("Ascii.vyreq");
    ASSERT_TRUE (core.stateDocument->savePresetFile (file).wasOk());
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    const auto expected = core.stateDocument->write (false)->toString();
    EXPECT_EQ (saved.toString(), expected);
    EXPECT_EQ (saved.getSize(), expected.getNumBytesAsUTF8());

    // Other scripts go as UTF-8, not one character reference each; line breaks and "&" stay escaped.
    auto other = ascii;
    other.description = juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac & caf\xc3\xa9\n\xf0\x9f\x8e\x9b"));
    core.params->presetData.store (other);
    core.getStateInformation (block);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.contains (juce::String (juce::CharPointer_UTF8 ("description=\"\xe6\x97\xa5\xe6\x9c\xac &amp; caf\xc3\xa9&#10;\xf0\x9f\x8e\x9b\"")))) << text;
}

TEST (PresetTextRoundTrip, TextsReadFromElsewhereAreWrittenBackReadably)
{
    // ">" needs no reference in a value, but the writer writes one for each: texts and MIDI map
    // IDs of them, from a file or host state of elsewhere, must not make the next state unreadable.
    const auto marks = [] (int count) { return juce::String::repeatedString (">", count); };
    juce::String text;
    text << "<vyr version=\"3\" description=\"" << marks (20000) << "\" author=\"" << marks (5000) << "\">"
         << "<program volume=\"0.25\" programname=\"" << marks (5000) << "\"><midimap>";

    // Foreign IDs are kept for a later version: short ones on even controllers, too long ones on odd.
    for (int controller = 0; controller < 128; ++controller)
        text << "<map param=\"" << marks (controller % 2 == 0 ? 200 : 5000) << controller << "\" controllernumber=\"" << controller << "\"/>";

    text << "</midimap></program></vyr>";

    VyrCore source, target;
    const auto given = documentBlock (text);
    source.setStateInformation (given.getData(), (int) given.getSize());
    ASSERT_FLOAT_EQ (volumeOf (source).getValue(), savedVolume) << "the document was not read";

    juce::MemoryBlock saved;
    source.getStateInformation (saved);
    target.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_FLOAT_EQ (volumeOf (target).getValue(), savedVolume) << "what the plug-in wrote was not read back";
    EXPECT_EQ (target.params->presetData.load().description, marks (descriptionLength));
    EXPECT_EQ (target.params->presetData.load().author, marks (authorLength));
    EXPECT_EQ (target.params->midiMap.getParameterId (2), marks (200) + "2");
    EXPECT_EQ (target.params->midiMap.getParameterId (3), juce::String());
}
