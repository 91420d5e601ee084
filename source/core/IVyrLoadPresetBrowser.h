#pragma once

#include <juce_core/juce_core.h>

/** The processor operations the preset user interface uses; all called on the message thread.
    Nothing is ever deleted through this interface, so it declares no destructor. */
class IVyrLoadPresetBrowser
{
public:
    /** Loads a preset file; the failure says why a file could not be loaded (an empty path loads nothing). */
    virtual juce::Result loadPreset (juce::String path) = 0;
    /** Saves the state as a preset file; the failure says why it could not be written. */
    virtual juce::Result savePreset (juce::String path) = 0;
    virtual juce::String getProgramFullPath() = 0;
    virtual juce::String getProgramNameInternal() = 0;
    virtual void setProgramFullPath (juce::String path) = 0;
    virtual void setProgramNameInternal (juce::String name) = 0;
    virtual juce::String getDefaultPresetDirectory() = 0;

protected:
    ~IVyrLoadPresetBrowser() = default;
};
