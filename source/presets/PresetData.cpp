/*
 * Caps a preset record's texts and builds its favourite key and the message for an exceeded limit.
 */
#include "PresetData.h"

#include "VyrPresetListBox.h"

juce::String PresetData::getUniqueString() const
{
    // StringArray returns an empty string for an absent index, so a tagless preset's key holds two
    // adjacent spaces.
    return soundbank + " " + tags[0] + " " + presetName;
}

void PresetData::keepWithinLimits()
{
    author = author.substring (0, maxAuthorLength);
    soundbank = soundbank.substring (0, maxSoundbankLength);
    bankSortKey = bankSortKey.substring (0, maxSoundbankLength);
    description = description.substring (0, maxDescriptionLength);

    // removeRange clamps to the array, so an array within the limit is left as is.
    tags.removeRange (VyrPresetListBox::maxTagsPerPreset, tags.size());

    for (auto& tag : tags)
        tag = tag.substring (0, VyrPresetListBox::maxTagLength);
}

juce::String PresetData::describeLimit (const juce::String& field, int maxLength)
{
    return "A preset's " + field + " holds at most " + juce::String (maxLength) + " characters.";
}
