/*
 * Builds the note-name table once at load time: twelve names per octave, with octave numbers
 * starting at -5.
 */
#include "VyrEqConstants.h"

const juce::StringArray VyrEqMidiNoteMap = []
{
    static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    static constexpr int numNotes = 204;

    juce::StringArray notes;
    notes.ensureStorageAllocated (numNotes);

    // For example, i = 13 gives names[1] "C#" and octave 13 / 12 - 5 = -4, so "C#-4".
    for (int i = 0; i < numNotes; ++i)
        notes.add (juce::String (names[i % 12]) + juce::String (i / 12 - 5));

    return notes;
}();
