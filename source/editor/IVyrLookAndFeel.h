#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The colours a control follows when it takes them from the look-and-feel instead of a colour id,
    and the plug-in's own theme colour ids, read with findColour like the framework's ids.
    Message thread only.
*/
class IVyrLookAndFeel
{
public:
    /** Theme colour ids; every look-and-feel of the plug-in gives each of them a value. */
    enum ColourIds
    {
        buttonBackgroundColourId = 94001, ///< background of the text toggle buttons
        buttonTextColourId       = 94003, ///< text of the text toggle buttons and the main panel's captions
        themeBackgroundColourId  = 94007, ///< theme background: arrow, bottom and combo buttons
        themeTextColourId        = 94008  ///< theme text colour of the same widgets
    };

    /** Colour of a component's icons and text; the component is not consulted. */
    [[nodiscard]] virtual juce::Colour getActualTextColour (juce::Component&) const = 0;
    /** Background matching getActualTextColour. */
    [[nodiscard]] virtual juce::Colour getActualBackgroundColour (juce::Component&) const = 0;

protected:
    // Never deleted through this interface: the look-and-feel classes own their lifetime.
    ~IVyrLookAndFeel() = default;
};
