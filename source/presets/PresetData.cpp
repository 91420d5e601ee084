#include "PresetData.h"

juce::String PresetData::getUniqueString() const
{
    return soundbank + " " + tags[0] + " " + presetName;
}
