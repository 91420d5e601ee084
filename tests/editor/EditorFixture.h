#pragma once

#include "../PendingMessages.h"
#include "../ScopedTemporaryHome.h"
#include "core/VyrCore.h"
#include "core/VyrEqStateHandler.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace editor_test
{
//==============================================================================
/** What a host hears from the processor: every parameter value it is told about and every
    begin/end of a change gesture, in the order they arrive. */
class RecordingHost final : public juce::AudioProcessorListener
{
public:
    enum class Kind { begin, value, end };

    struct Event
    {
        Kind kind;
        juce::String parameterId;
        float value; ///< normalised; 0 for gestures

        bool operator== (const Event& other) const
        {
            return kind == other.kind && parameterId == other.parameterId && juce::approximatelyEqual (value, other.value);
        }
    };

    explicit RecordingHost (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~RecordingHost() override { processor.removeListener (this); }

    void clear() { events.clear(); }

    /** The events of one parameter, in order. */
    [[nodiscard]] std::vector<Event> eventsOf (const juce::String& parameterId) const
    {
        std::vector<Event> result;

        for (const auto& e : events)
            if (e.parameterId == parameterId)
                result.push_back (e);

        return result;
    }

    /** The values the host was told for one parameter, in order. */
    [[nodiscard]] std::vector<float> valuesOf (const juce::String& parameterId) const
    {
        std::vector<float> result;

        for (const auto& e : eventsOf (parameterId))
            if (e.kind == Kind::value)
                result.push_back (e.value);

        return result;
    }

    /** True when the parameter changed at least once and every change arrived inside a begin/end
        pair, with every begin closed by an end. */
    [[nodiscard]] bool everyChangeInsideGesture (const juce::String& parameterId) const
    {
        int open = 0;
        bool changed = false;

        for (const auto& e : eventsOf (parameterId))
        {
            if (e.kind == Kind::begin)
                ++open;
            else if (e.kind == Kind::end)
                --open;
            else if (open <= 0)
                return false;
            else
                changed = true;

            if (open < 0)
                return false;
        }

        return changed && open == 0;
    }

    std::vector<Event> events;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ Kind::value, idOf (index), value });
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Kind::begin, idOf (index), 0.0f });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Kind::end, idOf (index), 0.0f });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::String idOf (int index) const
    {
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (processor.getParameters()[index]))
            return withId->getParameterID();

        return juce::String (index);
    }

    juce::AudioProcessor& processor;
};

inline std::ostream& operator<< (std::ostream& os, const RecordingHost::Event& e)
{
    const char* kinds[] = { "begin", "value", "end" };
    return os << kinds[(int) e.kind] << ' ' << e.parameterId << ' ' << e.value;
}

//==============================================================================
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

//==============================================================================
/** Finds components below a root, depth first. */
template <typename Type = juce::Component>
Type* findChild (juce::Component& root, const std::function<bool (Type&)>& matches)
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && matches (*typed))
            return typed;

        if (auto* found = findChild<Type> (*child, matches))
            return found;
    }

    return nullptr;
}

/** The first component of the type whose name or component ID is `nameOrId` (any when empty). */
template <typename Type = juce::Component>
Type* findChild (juce::Component& root, const juce::String& nameOrId = {})
{
    return findChild<Type> (root, [&] (Type& c) {
        return nameOrId.isEmpty() || c.getName() == nameOrId || c.getComponentID() == nameOrId;
    });
}

/** A button by its text (VyrTextButton "BYP", "FFT"...). */
template <typename Type = juce::Button>
Type* findButton (juce::Component& root, const juce::String& text)
{
    return findChild<Type> (root, [&] (Type& b) { return b.getButtonText() == text; });
}

/** Like findChild, but a missing component fails the test at once. */
template <typename Type = juce::Component>
Type& childOf (juce::Component& root, const juce::String& nameOrId = {})
{
    if (auto* c = findChild<Type> (root, nameOrId))
        return *c;

    throw std::runtime_error (("no child " + nameOrId).toStdString());
}

using ::deliverPendingMessages;

/** The ID of a band's parameter: the band's prefix ("Eq00" for band 0), then the parameter's suffix. */
inline juce::String bandParameterId (int band, const juce::String& suffix)
{
    return VyrEqStateHandler::getBandPrefix (band) + suffix;
}

//==============================================================================
/** A real processor with its editor open headless, its settings in a temporary home, and a
    recording host listening to it. Tests reach the panel's children through findChild. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture() = default;

    ~EditorFixture() override { closeEditor(); }

    /** Opens the editor (closing any open one first); settings are read as a new editor would. */
    juce::AudioProcessorEditor& openEditor()
    {
        closeEditor();
        editor.reset (processor.createEditor());
        return *editor;
    }

    void closeEditor()
    {
        editor.reset();
        deliverPendingMessages();
    }

    /** The main panel: the editor's child named "VyrSubComponent". */
    juce::Component& panel() { return childOf (editorOrOpen(), "VyrSubComponent"); }

    /** Sets a parameter as a host does, between a begin and an end of a gesture. */
    void setAsHost (const juce::String& parameterId, float normalised)
    {
        auto* p = processor.params->treeState.getParameter (parameterId);
        p->beginChangeGesture();
        p->setValueNotifyingHost (normalised);
        p->endChangeGesture();
        deliverPendingMessages();
    }

    [[nodiscard]] float normalisedValueOf (const juce::String& parameterId)
    {
        return processor.params->treeState.getParameter (parameterId)->getValue();
    }

    /** The panel is laid out for this logical size, as the editor does on a resize. */
    void layOutPanelAt (int width, int height)
    {
        auto& p = panel();
        p.setBounds (p.getX(), p.getY(), width, height);
    }

    ScopedTemporaryHome home; // before the processor: its settings live here
    VyrCore processor;
    RecordingHost host { processor };
    std::unique_ptr<juce::AudioProcessorEditor> editor;

private:
    juce::AudioProcessorEditor& editorOrOpen() { return editor != nullptr ? *editor : openEditor(); }
};
} // namespace editor_test
