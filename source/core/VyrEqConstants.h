#pragma once

#include <juce_core/juce_core.h>

// Names shared by the state document, the preset library and the editor. They are built when the
// module is loaded; don't read them from other static initialisers.

/** Metadata attributes on the root element of a preset document. */
inline const juce::String AuthorXmlName { "author" };
inline const juce::String SoundbankXmlName { "soundbank" };
inline const juce::String TagsXmlName { "tags" };
inline const juce::String DescriptionXmlName { "description" };

/** Extension of preset files, without the dot. */
inline const juce::String presetFileNameExtension { "vyreq" };

/** User-settings key of the preset browser's zoom factor. */
inline const juce::String browserScaleProperty { "BrowserScale" };

/** Note names for MIDI-style note numbers 0..203: "C-5" for 0, "C0" for 60, "A0" for 69, "B11" for 203.
    Indices outside the table read as empty text (juce::StringArray's bounds-checked operator[]). */
extern const juce::StringArray VyrEqMidiNoteMap;
