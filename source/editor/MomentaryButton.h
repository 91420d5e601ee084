#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A framework button (ButtonBase: juce::Button or juce::ToggleButton) that can work momentarily:
    then a press turns it on and a release off, each reporting a click and the state change unless
    releaseNotification silences the release; the framework's press handling is bypassed. Otherwise
    the framework's handling toggles it on click. Message thread only.
*/
template <typename ButtonBase>
class MomentaryButton : public ButtonBase
{
public:
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (momentary)
            this->setToggleState (true, juce::sendNotification);
        else
            ButtonBase::mouseDown (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (momentary)
            this->setToggleState (false, releaseNotification);
        else
            ButtonBase::mouseUp (e);
    }

protected:
    /** momentary: on while pressed. releaseNotification: how a momentary release reports itself. */
    MomentaryButton (const juce::String& text, bool isMomentary,
                     juce::NotificationType release = juce::sendNotification)
        : ButtonBase (text),
          momentary (isMomentary),
          releaseNotification (release)
    {
        this->setClickingTogglesState (true);
        this->setWantsKeyboardFocus (false);
    }

    const bool momentary;

private:
    const juce::NotificationType releaseNotification;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MomentaryButton)
};
