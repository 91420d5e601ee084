#pragma once

#include "HoverToggleButton.h"

/** A glyph button of the band panels, stroked in the label text colour and faded while off: a cross
    (remove), a power symbol (enable), headphones (solo) or a double arrow (invert). A momentary one
    reports the press only; its release turns it off silently. Message thread only.
*/
class EqButton : public HoverToggleButton
{
public:
    enum IconType
    {
        cross = 0,
        power = 1,
        headphones = 2,
        doubleArrow = 3
    };

    /** iconType: one of IconType. momentary: on while pressed, reporting the press only. */
    EqButton (int iconType, bool momentary);

    /** The glyph of iconType in a 10 x 10 box; an empty path for other values. */
    [[nodiscard]] static juce::Path glyph (int iconType);

    //==============================================================================
    /** Distance between the glyph's box and the button's edges, in pixels. */
    float iconMargin = 3.0f;

    //==============================================================================
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const int iconType;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqButton)
};
