#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace editor_test
{
/** A user's hand on a component: mouse and key events delivered straight to its handlers, in
    the order the framework would deliver them. Positions are in the target's own coordinates.
    Headless: no peer, so hover state and mouse listeners registered elsewhere are not involved. */
class Hand
{
public:
    /** Press, then release at the same place. */
    static void click (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        press (target, at, mods);
        release (target, at, mods);
    }

    static void click (juce::Component& target) { click (target, centreOf (target)); }

    static void press (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        auto& hand = state();
        hand.downPosition = at;
        hand.downTime = juce::Time::getCurrentTime();
        hand.clicks = clicks;
        hand.dragged = false;
        target.mouseDown (event (target, at, withButton (mods), false));
    }

    /** Moves with the button held from the last press position to `to` in `steps` even steps. */
    static void drag (juce::Component& target, juce::Point<float> to, juce::ModifierKeys mods = {}, int steps = 8)
    {
        auto& hand = state();
        const auto from = hand.lastPosition;

        for (int i = 1; i <= steps; ++i)
        {
            const auto at = from + (to - from) * ((float) i / (float) steps);
            hand.dragged = true;
            target.mouseDrag (event (target, at, withButton (mods), true));
        }
    }

    static void release (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        // A release reports the buttons that were down, not the ones still down.
        target.mouseUp (event (target, at, withButton (mods), state().dragged));
    }

    /** Two clicks in quick succession, then the double-click itself, as the framework orders them. */
    static void doubleClick (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        press (target, at, mods, 1);
        release (target, at, mods);
        press (target, at, mods, 2);
        release (target, at, mods);
        target.mouseDoubleClick (event (target, at, withButton (mods), false));
    }

    static void doubleClick (juce::Component& target) { doubleClick (target, centreOf (target)); }

    /** One wheel notch is deltaY = 1 / 8 on most mice (positive: away from the user). */
    static void wheel (juce::Component& target, juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        target.mouseWheelMove (event (target, at, mods, false), details);
    }

    /** The pointer enters, moves over or leaves the target with no button down. */
    static void enter (juce::Component& target, juce::Point<float> at = {}) { target.mouseEnter (event (target, at, {}, false)); }
    static void move (juce::Component& target, juce::Point<float> at) { target.mouseMove (event (target, at, {}, false)); }
    static void exit (juce::Component& target, juce::Point<float> at = {}) { target.mouseExit (event (target, at, {}, false)); }

    static bool key (juce::Component& target, const juce::KeyPress& keyPress) { return target.keyPressed (keyPress); }

    /** Types a text into a label's editor and confirms it, as with the return key. */
    static void type (juce::Label& label, const juce::String& text)
    {
        label.showEditor();

        if (auto* editor = label.getCurrentTextEditor())
        {
            editor->setText (text, false);
            label.hideEditor (false);
        }
        else
        {
            throw std::runtime_error ("the label opened no editor");
        }
    }

    [[nodiscard]] static juce::Point<float> centreOf (const juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

private:
    struct State
    {
        juce::Point<float> downPosition, lastPosition;
        juce::Time downTime;
        int clicks = 1;
        bool dragged = false;
    };

    static State& state()
    {
        static State s;
        return s;
    }

    static juce::ModifierKeys withButton (juce::ModifierKeys mods)
    {
        return mods.isAnyMouseButtonDown() ? mods : mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    }

    static juce::MouseEvent event (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods, bool dragged)
    {
        auto& hand = state();
        hand.lastPosition = at;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &target, &target, juce::Time::getCurrentTime(),
                                 hand.downPosition, hand.downTime, hand.clicks, dragged);
    }
};
} // namespace editor_test
