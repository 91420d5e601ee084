#pragma once

#include "MomentaryButton.h"

class IVyrLookAndFeel;

/** A bare triangle pointing left or right in the colour provider's text colour, shifted towards a
    contrasting shade while on. Message thread only.
*/
class VyrArrowButtonComponent : public MomentaryButton<juce::Button>
{
public:
    /** colours: the look-and-feel whose text colour the triangle takes; it must outlive the button.
        momentary: on while pressed, reporting both the press and the release. */
    VyrArrowButtonComponent (const IVyrLookAndFeel& colours, bool pointsLeft, bool momentary);

    //==============================================================================
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const bool pointsLeft;
    const IVyrLookAndFeel& colours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrArrowButtonComponent)
};
