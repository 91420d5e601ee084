#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A user's hand at the X server: pointer and key events made with the XTEST extension, so that
    the server delivers them as it delivers a real mouse and keyboard's, to whichever window it
    picks (a plug-in's own embedded window included). Points are in screen coordinates. */
class XTestHand
{
public:
    /** Opens a connection of its own to the display; isReady() tells whether XTEST is there. */
    XTestHand();
    ~XTestHand();

    [[nodiscard]] bool isReady() const noexcept { return display != nullptr; }

    /** Where a top-level component's window lies on the screen, as the server has placed it. */
    [[nodiscard]] juce::Point<int> screenPositionOf (juce::Component& window) const;

    /** Presses and releases a button (1 left, 3 right) at a point; twice in quick succession for
        a double click. */
    void click (juce::Point<int> at, int button = 1);
    void doubleClick (juce::Point<int> at, int button = 1);
    /** count clicks in quick succession at one point (3: a triple click). */
    void clicks (juce::Point<int> at, int count, int button = 1);
    /** Presses the left button at from, moves to to in steps, releases it there. */
    void drag (juce::Point<int> from, juce::Point<int> to);
    /** Moves the pointer, without a button. */
    void moveTo (juce::Point<int> at);

    /** Presses and releases the key of an X key symbol name ("Up", "Prior", "Return", "5"). */
    void key (const char* keySymbolName);
    /** Types digits, letters, '-', '.' and ',' key by key. */
    void type (const juce::String& text);

    /** The X keyboard focus is on a window that another client made than the one that made
        window (a plug-in's own window inside the host's): the server then hands that client
        every key, wherever the pointer is outside it. */
    [[nodiscard]] bool focusIsWithAnotherClientThan (juce::Component& window) const;

    /** The X keyboard focus is on window's own window (a top-level of this process's), not on
        another window, inside it or elsewhere. */
    [[nodiscard]] bool focusIsOn (juce::Component& window) const;

    /** A window under the pointer inside window (a top-level of this process's) that another
        client made asks the server for keys: the server then hands it every key pressed while
        the pointer rests there, instead of passing it on to window. */
    [[nodiscard]] bool anotherClientAsksForKeysUnderThePointerIn (juce::Component& window) const;

    /** A top-level window with this name is on the screen (a plug-in's pop-up menu is one). */
    [[nodiscard]] bool showsTopLevelWindowNamed (const char* name) const;

    /** Where the shown top-level window with this name lies on the screen, as the server reports
        it; empty when none is shown. A plug-in's menu is found this way, whose components the
        host cannot reach. */
    [[nodiscard]] juce::Rectangle<int> screenBoundsOfTopLevelWindowNamed (const char* name) const;

private:
    void button (int number);

    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XTestHand)
};
