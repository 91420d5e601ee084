/*
 * Draws a clickable chip whose selected flag flips on each mouse release, after which it repaints
 * and broadcasts a change. setScaling sizes the chip from its display text's width at the given
 * zoom.
 */
#include "FilterComponent.h"

FilterComponent::FilterComponent (const juce::String& filter, const juce::String& display, float scale)
    : filterString (filter), displayText (display)
{
    setScaling (scale);
}

void FilterComponent::setScaling (float scale)
{
    chipFont = juce::Font (14.0f).withStyle (juce::Font::plain).withPointHeight (19.0f * scale);
    // Width is the text width plus 40 units of padding, and height is 32 units; at scale 1.5 that
    // is text plus 60 px by 48 px.
    setSize ((int) ((float) chipFont.getStringWidth (displayText) + 40.0f * scale), (int) (32.0f * scale));
    repaint();
}

void FilterComponent::mouseUp (const juce::MouseEvent&)
{
    selected = ! selected;
    repaint();
    sendChangeMessage();
}

void FilterComponent::paint (juce::Graphics& g)
{
    const auto textColour = findColour (juce::Label::textColourId);
    // A selected chip fills with the label text colour and draws its text in a fixed dark colour,
    // so it reads inverted.
    g.fillAll (selected ? textColour : juce::Colour (0x33aaaaaa));
    g.setColour (selected ? juce::Colour (0xff121212) : textColour);
    g.setFont (chipFont);
    g.drawText (displayText, getLocalBounds(), juce::Justification::centred, true);
}
