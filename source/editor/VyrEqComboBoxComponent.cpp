/*
 * Draws a non-editable, non-focusable combo box as centred text and a small triangle in its text
 * colour. It paints no background of its own.
 */
#include "VyrEqComboBoxComponent.h"

VyrEqComboBoxComponent::VyrEqComboBoxComponent()
{
    setEditableText (false);
    setWantsKeyboardFocus (false);
}

void VyrEqComboBoxComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setFont (textFont);
    g.setColour (findColour (juce::ComboBox::textColourId));
    g.drawFittedText (getText(), getLocalBounds(), juce::Justification::centred, 2, 0.0f);

    // The triangle is h/4 wide and h/4 tall and ends h/8 + 16 px before the right edge; at h 24
    // its tip is 3 px wide... at x0 + 6, with x0 = w − 28.
    const auto x0 = w - h / 2.0f - 16.0f;
    juce::Path arrow;
    arrow.addTriangle (x0 + h / 8.0f, 3.0f * h / 8.0f, x0 + 3.0f * h / 8.0f, 3.0f * h / 8.0f, x0 + h / 4.0f, 5.0f * h / 8.0f);
    g.fillPath (arrow);
}
