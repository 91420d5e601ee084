#pragma once

#include <juce_core/juce_core.h>

#include "UniqueTemporaryFolder.h"

#include <cstdlib>

/** Points HOME at a fresh temporary folder for the life of a test process, so that processors
    under test write their settings file and factory presets there, never into the user's home. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : previous (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : ""),
          folder (makeUniqueTemporaryFolder ("vyreq-home"))
    {
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    [[nodiscard]] const juce::File& getFolder() const noexcept { return folder; }

    ~ScopedTemporaryHome()
    {
        ::setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

private:
    juce::String previous;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};
