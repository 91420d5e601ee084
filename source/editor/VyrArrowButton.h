#pragma once

#include "HoverToggleButton.h"

/** A triangle pointing left or right on a hover overlay, in the theme colours; dimmed while off.
    Used for preset stepping (momentary) and to show or hide the volume slider (latching).
    Message thread only.
*/
class VyrArrowButton : public HoverToggleButton
{
public:
    /** momentary: on while pressed, reporting both the press and the release. */
    VyrArrowButton (bool pointsLeft, bool momentary);

    //==============================================================================
    /** Direction of the triangle; a creator may turn it with the toggle state (then repaint). */
    bool pointsLeft;
    /** Draws the triangle dimmed even while on. */
    bool alwaysDimmed = false;

    //==============================================================================
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrArrowButton)
};
