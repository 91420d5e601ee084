/*
 * Keeps a hover flag for a latching or momentary toggle button in step with the pointer, and
 * repaints on each change so the overlay follows.
 */
#include "HoverToggleButton.h"

HoverToggleButton::HoverToggleButton (const juce::String& text, bool isMomentary, juce::NotificationType release)
    : MomentaryButton (text, isMomentary, release)
{
}

void HoverToggleButton::setHover (bool shouldHover)
{
    hover = shouldHover;
    repaint();
}

void HoverToggleButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseEnter (e);
    setHover (true);
}

void HoverToggleButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseExit (e);
    setHover (false);
}

void HoverToggleButton::mouseUp (const juce::MouseEvent& e)
{
    // The click's action may delete this button's panel.
    const juce::Component::SafePointer<HoverToggleButton> self (this);

    MomentaryButton::mouseUp (e);

    // Checked after the base release, whose click may have deleted this button. Any release clears
    // the hover, even a right-button release the base ignored.
    if (self != nullptr)
        setHover (false);
}
