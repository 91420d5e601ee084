#pragma once

#include "PresetData.h"

#include <juce_core/juce_core.h>

/** The preset catalogue. For now it holds the operations that apply a document's metadata to a record. */
class VyrPresetListBox
{
public:
    /** Applies the root's metadata attributes to the record; absent attributes leave their field as it was. */
    static void loadXmlData (const juce::XmlElement* root, PresetData& record);

    /** Reads the record's file and applies its metadata; a missing or unparsable file changes nothing. */
    static void loadXmlData (PresetData& record);
};
