/*
 * Keeps one ClapModule per loaded file path in a process-wide map of weak pointers, so repeated
 * opens share a single initialised entry. open() reuses a live module, or loads the library,
 * checks the entry's version and function pointers, initialises it and fetches the plug-in
 * factory, deinitialising again if no usable factory follows. The destructor deinitialises the
 * entry and removes the path, so the next open loads afresh.
 */
#include "ClapModule.h"

#include <map>

namespace vyrhost
{
namespace
{
// The modules loaded now, by full path: CLAP allows one init() per loaded library.
std::map<juce::String, std::weak_ptr<ClapModule>>& openModules()
{
    static std::map<juce::String, std::weak_ptr<ClapModule>> modules;
    return modules;
}
}

std::shared_ptr<ClapModule> ClapModule::open (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();

    // operator[] inserts an empty weak pointer for a new path; lock() yields null for it or for an
    // expired module, and loading proceeds.
    if (auto loaded = openModules()[path].lock())
        return loaded;

    auto library = std::make_unique<juce::DynamicLibrary>();

    if (! file.existsAsFile() || ! library->open (path))
    {
        error = "cannot load the CLAP module " + path;
        return {};
    }

    const auto* entry = static_cast<const clap_plugin_entry_t*> (library->getFunction (CLAP_ENTRY_SYMBOL));

    // Everything called later is checked here, so a module failing any check is rejected before
    // init runs.
    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version)
        || entry->init == nullptr || entry->deinit == nullptr || entry->get_factory == nullptr)
    {
        error = "no usable clap_entry in " + path;
        return {};
    }

    // Init receives the full path of the module file.
    if (! entry->init (path.toRawUTF8()))
    {
        error = "the CLAP module refused to initialise: " + path;
        return {};
    }

    const auto* factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

    if (factory == nullptr || factory->get_plugin_count == nullptr || factory->get_plugin_descriptor == nullptr
        || factory->create_plugin == nullptr)
    {
        // The entry was initialised, so it is deinitialised before the library unique_ptr goes out
        // of scope and unloads it.
        entry->deinit();
        error = "the CLAP module has no plug-in factory: " + path;
        return {};
    }

    // The constructor is private, so make_shared cannot reach it and new is used.
    std::shared_ptr<ClapModule> module (new ClapModule (file, std::move (library), *entry, *factory));
    // Only a weak pointer is stored, so the map never keeps a module loaded.
    openModules()[path] = module;
    return module;
}

ClapModule::ClapModule (juce::File f, std::unique_ptr<juce::DynamicLibrary> lib,
                        const clap_plugin_entry_t& e, const clap_plugin_factory_t& fac)
    : file (std::move (f)), library (std::move (lib)), entry (&e), factory (&fac)
{
}

ClapModule::~ClapModule()
{
    // Runs before the library member is destroyed, while the entry pointer still refers to loaded
    // code.
    entry->deinit();
    openModules().erase (file.getFullPathName());
}

const clap_plugin_descriptor_t* ClapModule::findDescriptor (const juce::String& pluginId) const
{
    // Scans in factory order and returns the first match, skipping null descriptors and ones
    // without an id.
    for (uint32_t i = 0, n = factory->get_plugin_count (factory); i < n; ++i)
        if (const auto* descriptor = factory->get_plugin_descriptor (factory, i);
            descriptor != nullptr && descriptor->id != nullptr && pluginId == descriptor->id)
            return descriptor;

    return nullptr;
}
}
