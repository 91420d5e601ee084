#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A framework button (ButtonBase: juce::Button or juce::ToggleButton) that can work momentarily:
    then a press turns it on and a release off, each reporting a click and the state change unless
    releaseNotification silences the release; the framework's press handling is bypassed. Otherwise
    the framework's handling toggles it on click. Only the left button presses it: the framework
    takes any button, and a right click, meant for a menu, would load a preset or switch a band.
    Message thread only.
*/
template <typename ButtonBase>
class MomentaryButton : public ButtonBase
{
public:
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! isPress (e))
            return;

        if (momentary)
            this->setToggleState (true, juce::sendNotification);
        else
            ButtonBase::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (e.mods.isLeftButtonDown())
            ButtonBase::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // A release reports the buttons that were down, and the clicks its press counted.
        if (! isPress (e))
            return;

        if (momentary)
            this->setToggleState (false, releaseNotification);
        else
            ButtonBase::mouseUp (e);
    }

    /** Set where a click removes what it acts on and something else then lies under the button:
        the second click of a double click would act on that too. */
    bool ignoresRepeatedClicks = false;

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
    [[nodiscard]] bool isPress (const juce::MouseEvent& e) const
    {
        return e.mods.isLeftButtonDown() && ! (ignoresRepeatedClicks && e.getNumberOfClicks() > 1);
    }

    const juce::NotificationType releaseNotification;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MomentaryButton)
};
