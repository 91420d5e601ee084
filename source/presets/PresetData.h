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

    /** Characters a preset keeps of each text. Far beyond what anyone writes, and small enough that
        the state reader takes back any text of these lengths, whatever it holds. */
    static constexpr int maxDescriptionLength = 8192;
    static constexpr int maxAuthorLength = 1024;
    static constexpr int maxSoundbankLength = 1024;

    /** Cuts every text to what a preset keeps (tags as VyrPresetListBox::readTags keeps them), so
        that whatever the state writer writes of it, its reader takes back. */
    void keepWithinLimits();

    /** What the user is told when a field would hold more than it keeps. */
    [[nodiscard]] static juce::String describeLimit (const juce::String& field, int maxLength);
};
