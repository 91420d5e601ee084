#pragma once

#include "../PendingMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace editor_test
{
/** True when a display can be opened; tests that need real windows skip without one. */
inline bool displayAvailable()
{
    // The framework handles X errors only for applications: this process poses as one before the
    // display opens.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** A user's hand at a real display: mouse and key events enter through the window's peer, as the
    windowing system hands them over, so the framework itself decides which component gets them,
    who takes the keyboard focus and whether a key is used or left to the host. Positions are in
    the target's own coordinates. */
class ScreenHand
{
public:
    /** window: a component on the desktop. */
    explicit ScreenHand (juce::Component& window) : window (window) {}

    void click (juce::Component& target, juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        press (target, at, buttons, nextClickTime (1000));
        release (target, at, nextClickTime (50));
    }

    void click (juce::Component& target) { click (target, centreOf (target)); }

    void rightClick (juce::Component& target) { click (target, centreOf (target), juce::ModifierKeys::rightButtonModifier); }

    /** Two clicks in quick succession at one place. */
    void doubleClick (juce::Component& target, juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        clicks (target, at, 2, buttons);
    }

    /** count clicks in quick succession at one place: a double click, a triple click... */
    void clicks (juce::Component& target, juce::Point<float> at, int count, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        for (int i = 0; i < count; ++i)
        {
            press (target, at, buttons, nextClickTime (i == 0 ? 1000 : 50));
            release (target, at, nextClickTime (50));
        }
    }

    void doubleClick (juce::Component& target) { doubleClick (target, centreOf (target)); }

    /** One key press; true when the editor used it, false when it is left to the host. */
    bool key (const juce::KeyPress& keyPress)
    {
        const auto used = peer().handleKeyPress (keyPress);
        deliverPendingMessages();
        return used;
    }

    /** Types a text key by key. */
    void type (const juce::String& text)
    {
        for (auto c : text)
            key (juce::KeyPress ((int) c, {}, c));
    }

    [[nodiscard]] static juce::Point<float> centreOf (const juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

private:
    juce::ComponentPeer& peer()
    {
        if (auto* p = window.getPeer())
            return *p;

        throw std::runtime_error ("the window is not on the desktop");
    }

    void press (juce::Component& target, juce::Point<float> at, juce::ModifierKeys buttons, juce::int64 time)
    {
        // As the X11 window code does before every button press: the window comes to the front
        // and takes the input focus.
        peer().toFront (true);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withFlags (buttons.getRawFlags());
        send (target, at, time);
    }

    void release (juce::Component& target, juce::Point<float> at, juce::int64 time)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        send (target, at, time);
    }

    void send (juce::Component& target, juce::Point<float> at, juce::int64 time)
    {
        const auto inWindow = window.getLocalPoint (&target, at);
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, juce::ModifierKeys::currentModifiers,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        deliverPendingMessages();
    }

    /** Event times step on from one shared clock: separate clicks lie far enough apart never to
        count as one double click, the two clicks of a double click close enough to. */
    static juce::int64 nextClickTime (int afterMs)
    {
        static juce::int64 clock = 0;
        clock = juce::jmax (clock, juce::Time::currentTimeMillis()) + afterMs;
        return clock;
    }

    juce::Component& window;
};
} // namespace editor_test
