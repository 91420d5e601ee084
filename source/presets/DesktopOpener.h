#pragma once

#include <juce_core/juce_core.h>

/** Hands a folder or file to the desktop's default handler ("xdg-open") as a plain argument: no
    shell ever sees the path, so spaces, quotes or ";" in it are only characters. */
class DesktopOpener
{
public:
    /** Starts the opener for an existing file or folder and returns at once. */
    static juce::Result open (const juce::File& fileOrFolder);

    /** Starts program with arguments, detached (it is never waited for and leaves no zombie). */
    static juce::Result launch (const juce::StringArray& programAndArguments);
};
