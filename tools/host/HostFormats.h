#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vyrhost
{
/** Registers every plug-in format the test host can load (VST3, VST2 and CLAP). */
void addHostFormats (juce::AudioPluginFormatManager& manager);
}
