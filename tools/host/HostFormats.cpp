#include "HostFormats.h"

namespace vyrhost
{
void addHostFormats (juce::AudioPluginFormatManager& manager)
{
    manager.addFormat (new juce::VST3PluginFormat());
    manager.addFormat (new juce::VSTPluginFormat());
}
}
