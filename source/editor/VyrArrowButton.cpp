/*
 * Paints a left or right triangle over the hover overlay, in the colours the theme panel gives for
 * this button. The triangle takes the full text colour only while the button is on and
 * alwaysDimmed is false; otherwise it is drawn halfway towards the background.
 */
#include "VyrArrowButton.h"

#include "ThemePanel.h"

VyrArrowButton::VyrArrowButton (bool shouldPointLeft, bool isMomentary)
    : HoverToggleButton (juce::String(), isMomentary),
      pointsLeft (shouldPointLeft)
{
}

//==============================================================================
void VyrArrowButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto [background, text] = ThemePanel::coloursOf (*this);

    ThemePanel::paintHoverOverlay (g, w, h, text, isHovered() && isEnabled());

    const auto lit = getToggleState() && ! alwaysDimmed;
    g.setColour (text.interpolatedWith (background, lit ? 0.0f : 0.5f));

    juce::Path triangle;

    // The base height is w - 6, whatever the height, centred on h / 2. For w 20 and h 30, the left
    // tip sits at (6, 15) and the base runs at x 14 from y 8 to y 22.
    if (pointsLeft)
        triangle.addTriangle (6.0f, h / 2.0f, w - 6.0f, h / 2.0f + w / 2.0f - 3.0f, w - 6.0f, h / 2.0f - w / 2.0f + 3.0f);
    else
        triangle.addTriangle (w - 6.0f, h / 2.0f, 6.0f, h / 2.0f + w / 2.0f - 3.0f, 6.0f, h / 2.0f - w / 2.0f + 3.0f);

    g.fillPath (triangle);
}
