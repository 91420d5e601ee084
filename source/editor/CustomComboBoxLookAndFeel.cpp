#include "CustomComboBoxLookAndFeel.h"

#include "VyrColourSchemes.h"

CustomComboBoxLookAndFeel::CustomComboBoxLookAndFeel()
{
    // The combo boxes that install this look-and-feel paint with the theme ids; until the main
    // panel sets the user's scheme on them they must resolve to the default scheme, not to nothing.
    VyrColourSchemes::setThemeColourDefaults (*this);
}

void CustomComboBoxLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int, int,
                                                                    const juce::PopupMenu::Options&)
{
    g.fillAll (juce::Colour (0xcc282828));
}
