#pragma once

#include <juce_core/juce_core.h>

/** One preset as the catalogue knows it: its file, folder, name and the metadata its document carries. */
struct PresetData
{
    int loadIndex = 0;             ///< position in the scan order; identifies the record across the catalogue
    juce::String filePath;         ///< absolute path of the preset file
    juce::String relativeFolder;   ///< folder relative to the presets directory ("." for the directory itself)
    juce::String presetName;       ///< file name without extension
    juce::String soundbank;
    juce::String bankSortKey;
    juce::StringArray tags;
    juce::String author;
    juce::String description;
    bool isFavorite = false;

    /** The favourite key: soundbank, first tag and name joined by spaces. */
    [[nodiscard]] juce::String getUniqueString() const;
};
