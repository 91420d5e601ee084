#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A press of a momentary icon, as the mouse gives it: toggle on with notification, then off. */
inline void pressMomentary (juce::Button& button)
{
    button.setToggleState (true, juce::sendNotificationSync);
    button.setToggleState (false, juce::sendNotificationSync);
}
