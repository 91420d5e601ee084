/*
 * Paints a triangle arrow in the colour provider's text colour, contrasted by 0.3 while toggled
 * on. The triangle fills the bounds less a 5-pixel margin, with its tip at mid-height.
 */
#include "VyrArrowButtonComponent.h"

#include "IVyrLookAndFeel.h"

VyrArrowButtonComponent::VyrArrowButtonComponent (const IVyrLookAndFeel& colourProvider, bool shouldPointLeft, bool isMomentary)
    : MomentaryButton ("no name", isMomentary),
      pointsLeft (shouldPointLeft),
      colours (colourProvider)
{
}

//==============================================================================
void VyrArrowButtonComponent::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (colours.getActualTextColour (*this).contrasting (getToggleState() ? 0.3f : 0.0f));

    juce::Path triangle;

    // This triangle spans the height, not the width: at 20 by 30 the left tip is (5, 15) and the
    // base runs at x 15 from y 5 to y 25.
    if (pointsLeft)
        triangle.addTriangle (5.0f, h / 2.0f, w - 5.0f, 5.0f, w - 5.0f, h - 5.0f);
    else
        triangle.addTriangle (w - 5.0f, h / 2.0f, 5.0f, 5.0f, 5.0f, h - 5.0f);

    g.fillPath (triangle);
}
