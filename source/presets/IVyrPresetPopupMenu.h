#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The presets and options menu as the preset strip uses it: the strip builds the menu, shows it
    asynchronously and hands the chosen item id back. Message thread only. */
class IVyrPresetPopupMenu
{
public:
    /** A freshly built menu. */
    virtual juce::PopupMenu getPopupMenu() = 0;
    /** Carries out the item with this id (0: the menu was dismissed). */
    virtual void optionsMenuCallback (int result) = 0;
    /** The processing mode the menu offers, as the strip shows it beside the program name; empty
        for the default (zero latency), which needs no mention. */
    virtual juce::String getProcessingModeText() const = 0;
    virtual ~IVyrPresetPopupMenu() = default;
};
