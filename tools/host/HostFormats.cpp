/*
 * Registers VST3, VST2 and CLAP formats with the manager, which owns each format added.
 */
#include "HostFormats.h"

#include "ClapPluginFormat.h"

namespace vyrhost
{
void addHostFormats (juce::AudioPluginFormatManager& manager)
{
    manager.addFormat (new juce::VST3PluginFormat());
    manager.addFormat (new juce::VSTPluginFormat());
    manager.addFormat (new ClapPluginFormat());
}
}
