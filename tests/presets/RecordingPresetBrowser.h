#pragma once

#include "core/IVyrLoadPresetBrowser.h"

/** Records what the preset user interface asks of the processor; a load takes the file's path
    and name as the program's, as the processor does, unless failLoads is set. */
class RecordingPresetBrowser final : public IVyrLoadPresetBrowser
{
public:
    juce::Result loadPreset (juce::String path) override
    {
        loaded.add (path);

        if (failLoads)
            return juce::Result::fail ("The file " + path + " is not a VYR-EQ preset.");

        programPath = path;
        programName = juce::File (path).getFileNameWithoutExtension();
        return juce::Result::ok();
    }

    juce::Result savePreset (juce::String) override { return juce::Result::ok(); }
    juce::String getProgramFullPath() override { return programPath; }
    juce::String getProgramNameInternal() override { return programName; }
    void setProgramFullPath (juce::String path) override { programPath = path; }
    void setProgramNameInternal (juce::String name) override { programName = name; }
    juce::String getDefaultPresetDirectory() override { return directory; }

    juce::String directory, programPath, programName { "Default" };
    juce::StringArray loaded;
    bool failLoads = false;
};
