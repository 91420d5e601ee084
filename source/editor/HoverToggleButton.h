#pragma once

#include "MomentaryButton.h"

/** A toggle button, latching or momentary, that remembers whether the pointer is over it: the base of
    the theme-coloured buttons that draw a hover overlay. Message thread only.
*/
class HoverToggleButton : public MomentaryButton<juce::ToggleButton>
{
public:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    /** momentary: on while pressed. releaseNotification: how a momentary release reports itself. */
    HoverToggleButton (const juce::String& text, bool momentary,
                       juce::NotificationType releaseNotification = juce::sendNotification);

    /** The pointer is over the button; cleared by a release. */
    [[nodiscard]] bool isHovered() const noexcept { return hover; }

private:
    void setHover (bool shouldHover);

    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverToggleButton)
};
