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
    sortByPath (files);

    if (skippedNames != nullptr)
        skippedNames->addArray (lister.getSkippedNames());

    return files;
}

void ChangePresetUtil::sortByPath (juce::Array<juce::File>& files)
{
    // The natural comparison ignores case, so "a.vyreq" and "A.vyreq" would tie and their order
    // would follow the directory listing; stepping from one of them could then never reach the other.
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        const auto natural = a.getFullPathName().compareNatural (b.getFullPathName());
        return natural != 0 ? natural < 0 : a.getFullPathName().compare (b.getFullPathName()) < 0;
    });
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
