#pragma once

#include "ClapAbi.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vyrhost
{
/** One loaded CLAP module file: the shared library, its entry (initialised once) and its plug-in
    factory. Shared by the format and every instance made from the file; the last owner deinitialises
    the entry and unloads the library. Main thread only. */
class ClapModule
{
public:
    /** Loads the file or returns the module already loaded from it; null with an error text on failure. */
    static std::shared_ptr<ClapModule> open (const juce::File& file, juce::String& error);

    ~ClapModule();

    [[nodiscard]] const clap_plugin_factory_t& getFactory() const noexcept { return *factory; }
    [[nodiscard]] const juce::File& getFile() const noexcept { return file; }

    /** The descriptor of the plug-in with this ID, or null. */
    [[nodiscard]] const clap_plugin_descriptor_t* findDescriptor (const juce::String& pluginId) const;

private:
    ClapModule (juce::File, std::unique_ptr<juce::DynamicLibrary>, const clap_plugin_entry_t&, const clap_plugin_factory_t&);

    juce::File file;
    std::unique_ptr<juce::DynamicLibrary> library;
    const clap_plugin_entry_t* entry;
    const clap_plugin_factory_t* factory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapModule)
};
}
