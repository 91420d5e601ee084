/*
 * Plugs CLAP files into JUCE's plug-in format interface. Scanning collects .clap files under the
 * search paths. It then opens each module and turns every plug-in descriptor with an id and a name
 * into a PluginDescription. Instantiation reopens the module named in a description and creates
 * the plug-in whose id hashes to the description's uniqueId. The module comes back from
 * ClapModule::open as a shared pointer, and the copy passed to ClapPluginInstance::create stays
 * with the instance. Rescan and existence checks look only at the file's presence and modification
 * time, never at the module's contents.
 */
#include "ClapPluginFormat.h"

#include "ClapModule.h"
#include "ClapPluginInstance.h"

namespace vyrhost
{
void ClapPluginFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& fileOrIdentifier)
{
    // Anything that is not an existing .clap file is rejected before any module is loaded.
    if (! fileMightContainThisPluginType (fileOrIdentifier))
        return;

    juce::String error;
    const juce::File file (fileOrIdentifier);
    // A file that cannot be opened yields no descriptions; the error text is not reported
    // anywhere.
    const auto module = ClapModule::open (file, error);

    if (module == nullptr)
        return;

    const auto& factory = module->getFactory();

    for (uint32_t i = 0, n = factory.get_plugin_count (&factory); i < n; ++i)
    {
        // Descriptors without an id or a name are skipped: the id feeds the uniqueId hash and the
        // name becomes the entry's display name.
        if (const auto* descriptor = factory.get_plugin_descriptor (&factory, i);
            descriptor != nullptr && descriptor->id != nullptr && descriptor->name != nullptr)
        {
            auto description = std::make_unique<juce::PluginDescription>();
            ClapPluginInstance::describe (*descriptor, file, *description);
            results.add (description.release());
        }
    }
}

bool ClapPluginFormat::fileMightContainThisPluginType (const juce::String& fileOrIdentifier)
{
    const juce::File file (fileOrIdentifier);
    return file.hasFileExtension (".clap") && file.existsAsFile();
}

juce::String ClapPluginFormat::getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier)
{
    return juce::File (fileOrIdentifier).getFileNameWithoutExtension();
}

bool ClapPluginFormat::pluginNeedsRescanning (const juce::PluginDescription& description)
{
    // Any difference in modification time, earlier or later, asks for a rescan.
    return juce::File (description.fileOrIdentifier).getLastModificationTime() != description.lastFileModTime;
}

bool ClapPluginFormat::doesPluginStillExist (const juce::PluginDescription& description)
{
    return juce::File (description.fileOrIdentifier).existsAsFile();
}

juce::StringArray ClapPluginFormat::searchPathsForPlugins (const juce::FileSearchPath& directoriesToSearch, bool recursive, bool)
{
    juce::StringArray found;

    for (int i = 0; i < directoriesToSearch.getNumPaths(); ++i)
        for (const auto& entry : juce::RangedDirectoryIterator (directoriesToSearch[i], recursive, "*.clap", juce::File::findFiles))
            found.add (entry.getFile().getFullPathName());

    return found;
}

juce::FileSearchPath ClapPluginFormat::getDefaultLocationsToSearch()
{
    return juce::FileSearchPath ("~/.clap;/usr/lib/clap");
}

void ClapPluginFormat::createPluginInstance (const juce::PluginDescription& description, double initialSampleRate,
                                             int initialBufferSize, PluginCreationCallback callback)
{
    juce::String error;
    const auto module = ClapModule::open (juce::File (description.fileOrIdentifier), error);

    if (module == nullptr)
    {
        callback (nullptr, error);
        return;
    }

    const auto& factory = module->getFactory();

    for (uint32_t i = 0, n = factory.get_plugin_count (&factory); i < n; ++i)
    {
        const auto* descriptor = factory.get_plugin_descriptor (&factory, i);

        // A plug-in is matched by the String hash of its id, the value describe stores in
        // uniqueId. The first descriptor whose hash matches is the one created.
        if (descriptor == nullptr || descriptor->id == nullptr
            || juce::String::fromUTF8 (descriptor->id).hashCode() != description.uniqueId)
            continue;

        auto instance = ClapPluginInstance::create (module, juce::String::fromUTF8 (descriptor->id), error);

        if (instance != nullptr)
            instance->setRateAndBufferSizeDetails (initialSampleRate, initialBufferSize);

        // The callback runs before this method returns. On failure the instance is null and error
        // holds create's message.
        callback (std::move (instance), error);
        return;
    }

    // Reached when no descriptor's id hash matches, for example when the file now holds other
    // plug-ins.
    callback (nullptr, "no plug-in " + description.name + " in " + description.fileOrIdentifier);
}
}
