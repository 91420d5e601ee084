/*
 * Finds preset files and moves from the current one to a neighbour through the shared library
 * listing. nextPreset locates the current path with indexOfPath and loads the file step places
 * away.
 */
#include "ChangePresetUtil.h"

#include "files/PresetFolderLister.h"
#include "files/PresetLibrary.h"

#include <limits>

bool ChangePresetUtil::nextPreset (IVyrProcessorInterface& processor, bool recursive, int step)
{
    const auto library = PresetLibrary::forFolder (juce::File (processor.getDefaultPresetDirectory()), presetFileNameExtension);
    const auto listing = library->getListing (PresetLibrary::Want::asItStands);

    if (listing == nullptr)
        return false;

    // Without recursion, only the listing's first folder is used.
    const auto& files = recursive ? listing->files : listing->folders.front().presetFiles;
    // A path not in the list gives -1, so step +1 lands on 0, the first file. At 0 with step -1
    // the target is -1: nothing loads, yet true is still returned.
    const auto target = indexOfPath (files, processor.getProgramFullPath()) + step;

    if (juce::isPositiveAndBelow (target, files.size()))
        processor.loadPreset (files.getReference (target).getFullPathName());

    return true;
}

juce::Array<juce::File> ChangePresetUtil::findPresetFiles (const juce::File& folder, bool recursive, const juce::String& extension,
                                                           juce::StringArray* skippedNames)
{
    if (recursive)
    {
        // The walk a library of this folder makes.
        const auto listing = PresetLibrary::walk (folder, extension, std::numeric_limits<size_t>::max(), nullptr);

        if (skippedNames != nullptr)
            skippedNames->addArray (listing->skippedNames);

        return listing->files;
    }

    PresetFolderLister lister (extension);
    lister.removeLeftoversBelow (folder);
    auto files = lister.listFolder (folder).presetFiles;
    PresetFolderLister::sortByPath (files);

    if (skippedNames != nullptr)
        skippedNames->addArray (lister.getSkippedNames());

    return files;
}

int ChangePresetUtil::indexOfPath (const juce::Array<juce::File>& files, const juce::String& path)
{
    if (path.isEmpty())
        return -1;

    // Two passes, so an exact match wins over an earlier one that differs only in case: with "A"
    // at 0 and "a" at 1, "a" gives 1.
    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFullPathName() == path)
            return i;

    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFullPathName().equalsIgnoreCase (path))
            return i;

    return -1;
}
