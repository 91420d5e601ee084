/*
 * A test double for the processor interface. loadPreset only appends the path to loaded and
 * reports success, so programPath stays whatever the test set, and the target of each step can be
 * read back from loaded. Undo, redo and name changes do nothing.
 */
#pragma once

#include "core/IVyrProcessorInterface.h"

/** Records loads instead of applying them; the program path is whatever the test sets. */
class RecordingProcessor : public IVyrProcessorInterface
{
public:
    juce::Result loadPreset (juce::String path) override { loaded.add (path); return juce::Result::ok(); }
    juce::Result savePreset (juce::String) override { return juce::Result::ok(); }
    juce::String getProgramFullPath() override { return programPath; }
    juce::String getProgramNameInternal() override { return {}; }
    void setProgramFullPath (juce::String path) override { programPath = path; }
    void setProgramNameInternal (juce::String) override {}
    juce::String getDefaultPresetDirectory() override { return directory; }
    void undo() override {}
    void redo() override {}

    juce::String directory, programPath;
    juce::StringArray loaded;
};
