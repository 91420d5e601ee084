/*
 * Paints a flat text button whose face blends foregroundColour with backgroundColour and whose
 * text swaps colour with the toggle state.
 */
#include "VyrButton.h"

#include "VyrLookAndFeelBase.h"

VyrButton::VyrButton (const juce::String& buttonText, bool isMomentary)
    : MomentaryButton (buttonText, isMomentary),
      text (buttonText)
{
}

void VyrButton::setBackgroundColour (juce::Colour colour)
{
    // The repaint makes a colour change show without waiting for another state change.
    backgroundColour = colour;
    repaint();
}

//==============================================================================
void VyrButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto on = getToggleState();
    // The face lies 0.8 of the way towards the background while off and 0.3 while on; the text
    // then takes the background colour.
    g.fillAll (foregroundColour.interpolatedWith (backgroundColour, on ? 0.3f : 0.8f));
    g.setColour (on ? backgroundColour : foregroundColour);
    g.setFont (VyrLookAndFeelBase::getFont (fontHeight, juce::Font::plain, VyrLookAndFeelBase::VyrDefaultFontName));
    // Text that is too long may wrap onto at most two lines before it is squashed.
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 2);
}
