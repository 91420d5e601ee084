#pragma once

#include "core/IVyrProcessorInterface.h"
#include "core/VyrEqConstants.h"

#include <juce_core/juce_core.h>

/** Steps from the current preset file to its neighbour among the preset files of the presets
    directory, in the catalogue's path order, as the shared PresetLibrary lists them. Message
    thread only. */
class ChangePresetUtil
{
public:
    /** Loads the file step places away from the current one (recursive: sub-folders included).
        A current program without a file in the list counts as position -1, so +1 gives the first
        file; a target outside the list does nothing (no wrap-around). Returns false, having done
        nothing, while a large library is still being listed for the first time: try again later. */
    static bool nextPreset (IVyrProcessorInterface& processor, bool recursive, int step);

    /** The preset files of folder in path order (PresetFolderLister::sortByPath), as a PresetLibrary walk lists them
        at once: regular files only, each real folder once, hidden folders not entered. Names that
        are not UTF-8 are left out and, when skippedNames is given, added there. */
    [[nodiscard]] static juce::Array<juce::File> findPresetFiles (const juce::File& folder, bool recursive,
                                                                  const juce::String& extension = presetFileNameExtension,
                                                                  juce::StringArray* skippedNames = nullptr);

    /** Position of the current path in files: an exact match first, else the first match ignoring
        case; -1 when there is none. */
    [[nodiscard]] static int indexOfPath (const juce::Array<juce::File>& files, const juce::String& path);
};
