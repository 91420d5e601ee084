#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The six built-in colour schemes offered by the colour-scheme dialog. Each holds exactly two
    colours: element 0 the theme background, element 1 the theme text colour; the size of
    DefaultColours is the number of colours a stored scheme text must hold.
*/
struct VyrColourSchemes
{
    static const juce::Array<juce::Colour> DefaultColours; ///< "BLACK"
    static const juce::Array<juce::Colour> BrownColours;   ///< "BROWN"
    static const juce::Array<juce::Colour> BlueColours;    ///< "BLUE"
    static const juce::Array<juce::Colour> GrayColours;    ///< "GRAY"
    static const juce::Array<juce::Colour> BeigeColours;   ///< "BEIGE"
    static const juce::Array<juce::Colour> WhiteColours;   ///< "WHITE"

    /** Gives the theme colour ids of IVyrLookAndFeel their values before any scheme is applied:
        the main panel's construction values and the default scheme. */
    static void setThemeColourDefaults (juce::LookAndFeel&);
};
