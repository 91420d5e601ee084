#include "VyrPresetListBox.h"

void VyrPresetListBox::loadXmlData (const juce::XmlElement* root, PresetData& record)
{
    if (root == nullptr)
        return;

    if (root->hasAttribute ("author"))
        record.author = root->getStringAttribute ("author");

    if (const auto soundbank = root->getStringAttribute ("soundbank"); soundbank.isNotEmpty())
    {
        record.soundbank = soundbank;
        record.bankSortKey = soundbank;
    }

    if (root->hasAttribute ("tags"))
    {
        record.tags.clear();
        // No quote characters: repeated spaces deliberately give empty tags.
        if (const auto tags = root->getStringAttribute ("tags"); tags.isNotEmpty())
            record.tags.addTokens (tags, " ", "");
    }

    if (root->hasAttribute ("description"))
        record.description = root->getStringAttribute ("description");
}

void VyrPresetListBox::loadXmlData (PresetData& record)
{
    const juce::File file (record.filePath);

    if (! juce::File::isAbsolutePath (record.filePath) || ! file.existsAsFile())
        return;

    if (const auto root = juce::XmlDocument::parse (file))
        loadXmlData (root.get(), record);
}
