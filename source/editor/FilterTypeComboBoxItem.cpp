/*
 * Holds the eight filter-type icons as polylines on a 10 x 10 grid and paints them for every type
 * control. iconPath() rounds an icon's corners by that icon's own radius. paintType() stretches
 * the rounded path over an area using the bounds of the unrounded polyline, then strokes it at a
 * fixed width. The menu item class adds only hover tracking, which swaps plain and highlighted
 * menu colours, and a fixed ideal size.
 */
#include "FilterTypeComboBoxItem.h"

#include <array>
#include <initializer_list>

namespace
{
using Polyline = std::initializer_list<juce::Point<float>>;

// One icon: its open polylines, each starting its own subpath, and the corner radius passed to
// createPathWithRoundedCorners.
struct Icon
{
    std::initializer_list<Polyline> subPaths;
    float cornerRadius;
};

// One row per type 0 to 7, on a 10 x 10 grid with y downwards.
const std::array<Icon, 8> icons { {
    { { { { 0, 10 }, { 2, 8 }, { 3, 4 }, { 4, 2 }, { 5, 1 }, { 6, 2 }, { 7, 4 }, { 8, 8 }, { 10, 10 } } }, 6.0f },
    { { { { 0, 0 }, { 4, 0 }, { 6, 5 }, { 10, 5 } }, { { 0, 10 }, { 4, 10 }, { 6, 5 }, { 10, 5 } } }, 4.0f },
    { { { { 0, 0 }, { 6, 0 }, { 10, 10 } } }, 4.0f },
    { { { { 10, 0 }, { 6, 0 }, { 4, 5 }, { 0, 5 } }, { { 10, 10 }, { 6, 10 }, { 4, 5 }, { 0, 5 } } }, 4.0f },
    { { { { 0, 10 }, { 4, 0 }, { 10, 0 } } }, 4.0f },
    { { { { 0, 0 }, { 4, 0 }, { 5, 10 }, { 6, 0 }, { 10, 0 } } }, 2.0f },
    { { { { 0, 10 }, { 5, 0 }, { 10, 10 } } }, 6.0f },
    { { { { 0, 10 }, { 2, 10 }, { 5, 5 }, { 8, 0 }, { 10, 0 } } }, 6.0f },
} };

// The unsigned cast turns any negative type into a huge value, so a single comparison rejects both
// sides of 0 to 7. For example, -1 fails just as 8 does.
bool hasIcon (int type)
{
    return (unsigned int) type < icons.size();
}

// Each polyline's first point starts a subpath and the rest are joined by straight lines. Every
// row of the table has at least three points.
juce::Path polylinesOf (const Icon& icon)
{
    juce::Path path;

    for (const auto& subPath : icon.subPaths)
    {
        path.startNewSubPath (*subPath.begin());

        for (auto point = subPath.begin() + 1; point != subPath.end(); ++point)
            path.lineTo (*point);
    }

    return path;
}
} // namespace

FilterTypeComboBoxItem::FilterTypeComboBoxItem (int iconType, int width, int height)
    : juce::PopupMenu::CustomComponent (true),
      type (iconType),
      idealWidth (width),
      idealHeight (height)
{
}

//==============================================================================
juce::Path FilterTypeComboBoxItem::iconPath (int iconType)
{
    if (! hasIcon (iconType))
        return {};

    const auto& icon = icons[(size_t) iconType];
    return polylinesOf (icon).createPathWithRoundedCorners (icon.cornerRadius);
}

// A 42 x 42 control with inset 3 gives (3, 3, 36, 36). A control narrower than twice the inset
// gets zero width instead of a negative one.
juce::Rectangle<float> FilterTypeComboBoxItem::insetArea (float w, float h, float inset)
{
    return { inset, inset, juce::jmax (0.0f, w - 2.0f * inset), juce::jmax (0.0f, h - 2.0f * inset) };
}

void FilterTypeComboBoxItem::paintType (juce::Graphics& g, EqSetting::Type iconType, juce::Rectangle<float> area, juce::Colour colour)
{
    // Checked before indexing the table. The -1 that getSelectedItemIndex gives with nothing
    // selected therefore draws nothing.
    if (! hasIcon (iconType))
        return;

    // The box of the unrounded polyline, so the corner points land on the area's edges and the
    // rounded curve runs just inside them.
    const auto box = polylinesOf (icons[(size_t) iconType]).getBounds();
    auto path = iconPath (iconType);
    // Maps the polyline box onto area. Type 2's box is (0, 0, 10, 10); into (3, 3, 36, 36) it
    // scales by 3.6, so grid point (6, 0) lands at (24.6, 3).
    path.applyTransform (juce::AffineTransform::translation (-box.getX(), -box.getY())
                             .scaled (area.getWidth() / box.getWidth(), area.getHeight() / box.getHeight())
                             .translated (area.getX(), area.getY()));

    // Stroked after the transform, so the line keeps its width whatever the icon's size.
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (3.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void FilterTypeComboBoxItem::mouseEnter (const juce::MouseEvent&)
{
    // paint picks its colours from hover, so each change needs a repaint.
    hover = true;
    repaint();
}

void FilterTypeComboBoxItem::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void FilterTypeComboBoxItem::paint (juce::Graphics& g)
{
    // The colours are the item's own, which CustomItemComboBox::colorsUpdated copies from the box.
    g.fillAll (findColour (hover ? juce::PopupMenu::backgroundColourId : juce::PopupMenu::highlightedBackgroundColourId));
    paintType (g, static_cast<EqSetting::Type> (type), insetArea ((float) getWidth(), (float) getHeight(), 3.0f),
               findColour (hover ? juce::PopupMenu::textColourId : juce::PopupMenu::highlightedTextColourId));
}

// The menu sizes the item from these values, which are fixed at construction.
void FilterTypeComboBoxItem::getIdealSize (int& width, int& height)
{
    width = idealWidth;
    height = idealHeight;
}
