#pragma once

#include "MomentaryButton.h"

/** The text toggle button of the top bar, in the button colour ids. A latching one toggles as soon as
    the mouse goes down; a momentary one is on while pressed and reports both the press and the
    release. In A/B mode it shows "A / B" with the current side lit instead of its text.
    Message thread only.
*/
class VyrTextButton : public MomentaryButton<juce::ToggleButton>
{
public:
    /** momentary: on while pressed. abMode: shows the A/B letters (off is A, on is B). */
    VyrTextButton (const juce::String& text, bool momentary, bool abMode);

    //==============================================================================
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Point height of the text: 20, or three quarters of the height on buttons 20 pixels high or less. */
    [[nodiscard]] static float textPointHeight (int height) noexcept;

private:
    const bool abMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrTextButton)
};
