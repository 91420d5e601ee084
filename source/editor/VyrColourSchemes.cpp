/*
 * Defines the six built-in two-colour schemes, with background first and text second, and the
 * routine that seeds a look-and-feel with its theme colours. setThemeColourDefaults writes the two
 * button colours as fixed values and the two theme colours from DefaultColours. A scheme applied
 * later overwrites only the theme colours.
 */
#include "VyrColourSchemes.h"

#include "IVyrLookAndFeel.h"

const juce::Array<juce::Colour> VyrColourSchemes::DefaultColours { juce::Colour (0xff222222), juce::Colour (0xffcccccc) };
const juce::Array<juce::Colour> VyrColourSchemes::BrownColours { juce::Colour (0xff3f3833), juce::Colour (0xffffffff) };
const juce::Array<juce::Colour> VyrColourSchemes::BlueColours { juce::Colour (0xff27363f), juce::Colour (0xffffffff) };
const juce::Array<juce::Colour> VyrColourSchemes::GrayColours { juce::Colour (0xff787878), juce::Colour (0xff000000) };
const juce::Array<juce::Colour> VyrColourSchemes::BeigeColours { juce::Colour (0xff8c8979), juce::Colour (0xff000000) };
const juce::Array<juce::Colour> VyrColourSchemes::WhiteColours { juce::Colour (0xffcccccc), juce::Colour (0xff000000) };

// Sets four colour ids on the given look-and-feel. The theme pair is read from DefaultColours, so
// changing that scheme also changes what an editor shows before any scheme is chosen.
void VyrColourSchemes::setThemeColourDefaults (juce::LookAndFeel& lookAndFeel)
{
    lookAndFeel.setColour (IVyrLookAndFeel::buttonBackgroundColourId, juce::Colour (0xff161616));
    lookAndFeel.setColour (IVyrLookAndFeel::buttonTextColourId, juce::Colour (0xffcccccc));
    lookAndFeel.setColour (IVyrLookAndFeel::themeBackgroundColourId, DefaultColours[0]);
    lookAndFeel.setColour (IVyrLookAndFeel::themeTextColourId, DefaultColours[1]);
}
