#include "ChangePresetUtil.h"

#include "files/PresetFolderLister.h"

void ChangePresetUtil::nextPreset (IVyrProcessorInterface& processor, bool recursive, int step)
{
    const juce::File folder (processor.getDefaultPresetDirectory());
    const auto files = findPresetFiles (folder, recursive);
    const auto target = indexOfPath (files, processor.getProgramFullPath()) + step;

    if (juce::isPositiveAndBelow (target, files.size()))
        processor.loadPreset (files.getReference (target).getFullPathName());
}

juce::Array<juce::File> ChangePresetUtil::findPresetFiles (const juce::File& folder, bool recursive, const juce::String& extension,
                                                           juce::StringArray* skippedNames)
{
    PresetFolderLister lister (extension);
    auto files = recursive ? lister.listTree (folder) : lister.listFolder (folder).presetFiles;
    PresetFolderLister::sortByPath (files);

    if (skippedNames != nullptr)
        skippedNames->addArray (lister.getSkippedNames());

    return files;
}

int ChangePresetUtil::indexOfPath (const juce::Array<juce::File>& files, const juce::String& path)
{
    if (path.isEmpty())
        return -1;

    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFullPathName() == path)
            return i;

    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFullPathName().equalsIgnoreCase (path))
            return i;

    return -1;
}
