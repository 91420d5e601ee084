// The module's one exported symbol, `clap_entry`, and the factory of its one plug-in.

#include "ClapPlugin.h"

#include <cstring>

namespace
{
using vyrclap::ClapPlugin;

// Name, vendor and version come from the plug-in's identity in formats/CMakeLists.txt, shared
// with the VST3 and VST2 modules; the ID and the features exist only for CLAP hosts. Hosts file
// plug-ins by the standard feature "equalizer"; "eq" stays for whatever already looks for it.
const char* const features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, "eq", "equalizer", nullptr };

const clap_plugin_descriptor_t descriptor {
    CLAP_VERSION,
    "ch.mavo.vyreq",
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    "",
    "",
    "",
    JucePlugin_VersionString,
    "",
    features,
};

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId) -> const clap_plugin_t*
    {
        if (host == nullptr || pluginId == nullptr || std::strcmp (pluginId, descriptor.id) != 0
            || ! clap_version_is_compatible (host->clap_version))
            return nullptr;

        try
        {
            return (new ClapPlugin (*host, descriptor))->getClapPlugin();
        }
        catch (...)
        {
            return nullptr;
        }
    },
};

// The processor finds its files itself (beside the module, in the user's folders), so the entry
// keeps nothing of the module path.
bool entryInit (const char*) { return true; }
void entryDeinit() {}

const void* entryGetFactory (const char* factoryId)
{
    return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
}

extern "C" __attribute__ ((visibility ("default"))) const clap_plugin_entry_t clap_entry {
    CLAP_VERSION,
    entryInit,
    entryDeinit,
    entryGetFactory,
};
