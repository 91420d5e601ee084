#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

/** What every fuzz target does once before its first input: points HOME at a throw-away folder
    (settings and factory presets go there, not to the user's home) and starts the framework.
    Returns that folder. */
inline juce::File startFuzzProcess (const char* homeName)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (homeName);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Never destroyed: libFuzzer leaves through exit(), after the framework's own statics are gone.
    new juce::ScopedJuceInitialiser_GUI();
    return home;
}
