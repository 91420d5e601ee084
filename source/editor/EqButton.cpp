/*
 * Builds and paints the band panels' glyph buttons. glyph() draws each icon type as strokes and
 * small shapes on a 10 x 10 grid. paintButton() paints the hover overlay, fits that path centred
 * inside the button less iconMargin on each side, and strokes it. The stroke is at full strength
 * when the button is on or momentary, and faded otherwise.
 */
#include "EqButton.h"

#include "PolylineArc.h"
#include "ThemePanel.h"

EqButton::EqButton (int glyphType, bool isMomentary)
    // A momentary glyph acts once, on the press: its release turns it off silently.
    : HoverToggleButton (juce::String(), isMomentary, juce::dontSendNotification),
      iconType (glyphType)
{
}

// Shapes are in grid units, not pixels. paintButton rescales them to the button, so only their
// proportions matter here. Any other type takes the default branch and returns an empty path.
juce::Path EqButton::glyph (int type)
{
    const juce::Point<float> centre { 5.0f, 5.0f };
    juce::Path path;

    switch (type)
    {
        case cross:
            // Two separate subpaths, so the diagonals cross at the centre rather than joining at a
            // corner.
            path.startNewSubPath (0.0f, 0.0f);
            path.lineTo (10.0f, 10.0f);
            path.startNewSubPath (10.0f, 0.0f);
            path.lineTo (0.0f, 10.0f);
            break;

        case power:
            PolylineArc::addTo (path, centre, 5.0f, -2.6166668f, 2.6166668f);
            // The stem runs from the centre down to the bottom edge, because y grows downwards.
            path.startNewSubPath (5.0f, 5.0f);
            path.lineTo (5.0f, 10.0f);
            break;

        case headphones:
            PolylineArc::addTo (path, centre, 5.0f, -1.57f, 1.57f);
            path.addRectangle (0.0f, 5.0f, 2.0f, 3.0f);
            path.addRectangle (8.0f, 5.0f, 2.0f, 3.0f);
            break;

        case doubleArrow:
            // Arrowheads sit at both ends of a shaft along x = 5. strokePath only outlines the
            // triangles and does not fill them.
            path.addTriangle (5.0f, 0.0f, 7.0f, 2.0f, 3.0f, 2.0f);
            path.startNewSubPath (5.0f, 0.0f);
            path.lineTo (5.0f, 10.0f);
            path.addTriangle (5.0f, 10.0f, 7.0f, 8.0f, 3.0f, 8.0f);
            break;

        default:
            break;
    }

    return path;
}

//==============================================================================
void EqButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto colour = findColour (juce::Label::textColourId);

    ThemePanel::paintHoverOverlay (g, w, h, colour, isHovered());

    auto path = glyph (iconType);
    // With a 24 x 24 button and the default margin of 3, the glyph fits an 18 x 18 box at (3, 3).
    const juce::Rectangle<float> area { iconMargin, iconMargin, w - 2.0f * iconMargin, h - 2.0f * iconMargin };
    const auto bounds = path.getBounds();

    // An empty glyph, or a button no wider than twice the margin, has nothing to fit. In that case
    // the path is stroked untransformed.
    if (! bounds.isEmpty() && ! area.isEmpty())
        path.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (bounds, area));

    // A momentary button only reports the press, so it is always drawn fully opaque. A toggle that
    // is off drops to alpha 0x66, about 40%.
    g.setColour (getToggleState() || momentary ? colour : colour.withAlpha ((juce::uint8) 0x66));
    // The path is already scaled, so the 2.4 width stays in screen pixels whatever the button
    // size.
    g.strokePath (path, juce::PathStrokeType (2.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
