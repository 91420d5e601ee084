#pragma once

#include <juce_core/juce_core.h>

/** The processor operations the preset user interface uses; all called on the message thread.
    Nothing is ever deleted through this interface, so it declares no destructor. */
class IVyrLoadPresetBrowser
{
public:
    virtual void loadPreset (juce::String path) = 0;
    virtual void savePreset (juce::String path) = 0;
    virtual juce::String getProgramFullPath() = 0;
    virtual juce::String getProgramNameInternal() = 0;
    virtual void setProgramFullPath (juce::String path) = 0;
    virtual void setProgramNameInternal (juce::String name) = 0;
    virtual juce::String getDefaultPresetDirectory() = 0;

protected:
    ~IVyrLoadPresetBrowser() = default;
};
