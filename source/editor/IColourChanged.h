#pragma once

#include <juce_graphics/juce_graphics.h>

/** Receives a colour theme: the main panel, told by the colour-scheme dialog and by its own
    colour picker. Message thread. */
class IColourChanged
{
public:
    /** colours: the background, then the text colour (missing entries count as transparent black).
        fromDialog: the user chose the theme in the dialog, which replaces any custom colours. */
    virtual void updateColours (juce::Array<juce::Colour> colours, bool fromDialog) = 0;

protected:
    // Never deleted through this interface.
    ~IColourChanged() = default;
};
