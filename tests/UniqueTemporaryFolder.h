#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Creates a new, empty folder below the system's temporary directory whose name starts with prefix,
    and returns it. The name is chosen and the folder made in one step (mkdtemp), so test processes
    that CTest runs side by side never share a folder, as they could with a name picked first and
    created afterwards. */
inline juce::File makeUniqueTemporaryFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String (pattern));
}
