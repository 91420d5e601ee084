/*
 * Declares the CLAP format that JUCE's plug-in list and scanner call into. Discovery, rescan
 * checks and synchronous instantiation are implemented in ClapPluginFormat.cpp.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vyrhost
{
/** Loads CLAP modules (.clap files) into JUCE's plug-in hosting, beside JUCE's VST3 and VST2
    formats. Instances are ClapPluginInstance objects, created synchronously on the message thread. */
class ClapPluginFormat final : public juce::AudioPluginFormat
{
public:
    ClapPluginFormat() = default;

    /* The same name describe writes into each description's pluginFormatName. */
    juce::String getName() const override { return "CLAP"; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& fileOrIdentifier) override;
    bool fileMightContainThisPluginType (const juce::String& fileOrIdentifier) override;
    juce::String getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier) override;
    bool pluginNeedsRescanning (const juce::PluginDescription& description) override;
    bool doesPluginStillExist (const juce::PluginDescription& description) override;
    bool canScanForPlugins() const override { return true; }
    /* Scanning is not trivial: each file must be loaded as a module before its plug-ins can be
       listed. */
    bool isTrivialToScan() const override { return false; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath& directoriesToSearch, bool recursive,
                                             bool allowPluginsWhichRequireAsynchronousInstantiation = false) override;
    juce::FileSearchPath getDefaultLocationsToSearch() override;

private:
    void createPluginInstance (const juce::PluginDescription& description, double initialSampleRate,
                               int initialBufferSize, PluginCreationCallback callback) override;
    /* With false, JUCE may create instances while the message thread is blocked;
       createPluginInstance finishes before returning. */
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPluginFormat)
};
}
