/*
 * Synthesizes pointer and key input through the X server's XTEST extension and queries the server
 * about focus, pointer position and top-level windows. The constructor opens a connection of the
 * object's own and keeps it only when XTEST answers, so a non-null display means the extension is
 * usable. The event methods (moveTo, button, key) use that connection without checking it, so
 * callers check isReady() first. Each public input method ends with XSync, so its events have
 * reached the server before it returns. The query methods return an empty or false result when
 * there is no connection or the component has no peer.
 */
#include "XTestHand.h"

#include <cstring>

// Xlib defines macros (None, Bool, KeyPress, ...) that collide with JUCE's names: include it last.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XTest.h>

namespace
{
// The header stores the connection as void* and includes no Xlib header; this cast restores the
// Display type.
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
} // namespace

XTestHand::XTestHand()
{
    auto* opened = XOpenDisplay (nullptr);

    if (opened == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    // XTestQueryExtension returns 0 when the server lacks XTEST; the connection is then closed and
    // display stays null, so isReady() is false.
    if (XTestQueryExtension (opened, &eventBase, &errorBase, &major, &minor) == 0)
    {
        XCloseDisplay (opened);
        return;
    }

    // Set only after both checks pass.
    display = opened;
}

XTestHand::~XTestHand()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

juce::Point<int> XTestHand::screenPositionOf (juce::Component& window) const
{
    auto* peer = window.getPeer();

    // Returns (0, 0) when there is no connection or the component is not on the desktop.
    if (display == nullptr || peer == nullptr)
        return {};

    auto* d = asDisplay (display);
    int x = 0, y = 0;
    ::Window child = 0;
    // Flushes this connection and waits for the server to process its requests before the
    // coordinates are asked for.
    XSync (d, False);
    // Translates the window's own origin (0, 0) into root-window coordinates; the child it reports
    // is not used.
    XTranslateCoordinates (d, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), DefaultRootWindow (d),
                           0, 0, &x, &y, &child);
    return { x, y };
}

void XTestHand::moveTo (juce::Point<int> at)
{
    // A screen number of -1 moves the pointer on the screen it is currently on.
    XTestFakeMotionEvent (asDisplay (display), -1, at.x, at.y, CurrentTime);
}

void XTestHand::button (int number)
{
    auto* d = asDisplay (display);
    // A press and a release with no sync between them; the public callers sync afterwards.
    XTestFakeButtonEvent (d, (unsigned int) number, True, CurrentTime);
    XTestFakeButtonEvent (d, (unsigned int) number, False, CurrentTime);
}

void XTestHand::click (juce::Point<int> at, int number)
{
    moveTo (at);
    button (number);
    XSync (asDisplay (display), False);
}

void XTestHand::doubleClick (juce::Point<int> at, int number)
{
    clicks (at, 2, number);
}

void XTestHand::clicks (juce::Point<int> at, int count, int number)
{
    moveTo (at);

    // One press-release pair per count with no motion in between, so the server sees repeated
    // clicks at one point; count 3 makes a triple click.
    for (int i = 0; i < count; ++i)
        button (number);

    XSync (asDisplay (display), False);
}

void XTestHand::drag (juce::Point<int> from, juce::Point<int> to)
{
    auto* d = asDisplay (display);
    // From (0, 0) to (120, 60) the steps land on (10, 5), (20, 10) and so on, step 12 exactly on
    // (120, 60).
    constexpr int steps = 12;
    moveTo (from);
    // The press is synced before any motion, so the server sees it at from.
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    XSync (d, False);

    for (int i = 1; i <= steps; ++i)
    {
        // Each step its own motion event, a moment apart, as a hand moves.
        moveTo (from + (to - from) * i / steps);
        XSync (d, False);
        // 12 steps of 15 ms make a drag of about 180 ms.
        juce::Thread::sleep (15);
    }

    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    XSync (d, False);
}

void XTestHand::key (const char* keySymbolName)
{
    auto* d = asDisplay (display);
    // An unknown name gives NoSymbol, which maps to keycode 0; the assertion catches it.
    const auto code = XKeysymToKeycode (d, XStringToKeysym (keySymbolName));
    jassert (code != 0);
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    XSync (d, False);
}

void XTestHand::type (const juce::String& text)
{
    for (const auto c : text)
    {
        // Digits and letters are their own key symbol names; these punctuation marks are not, so
        // they are mapped to theirs.
        if (c == '-')
            key ("minus");
        else if (c == '.')
            key ("period");
        else if (c == ',')
            key ("comma");
        else
            key (juce::String::charToString (c).toRawUTF8());
    }
}


bool XTestHand::focusIsWithAnotherClientThan (juce::Component& window) const
{
    auto* peer = window.getPeer();

    if (display == nullptr || peer == nullptr)
        return false;

    auto* d = asDisplay (display);
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (d, &focus, &revert);

    // No window (None, PointerRoot) or the root window, as focus reverts to once a focused
    // window's ancestors are gone: keys go to the window under the pointer.
    if (focus == None || focus == PointerRoot || focus == DefaultRootWindow (d))
        return false;

    // A resource ID carries its client's base above the server's resource mask.
    const auto clientBits = ~d->resource_mask;
    // Bits above the mask identify the client: with a mask of 0x1FFFFF, windows 0x3C00005 and
    // 0x3C00123 share the bits above it and so belong to one client.
    const auto windowH = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    return (focus & clientBits) != (windowH & clientBits);
}

bool XTestHand::focusIsOn (juce::Component& window) const
{
    auto* peer = window.getPeer();

    if (display == nullptr || peer == nullptr)
        return false;

    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (asDisplay (display), &focus, &revert);
    // Exact equality: focus on a child window inside this window gives false.
    return focus == (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
}

bool XTestHand::anotherClientAsksForKeysUnderThePointerIn (juce::Component& window) const
{
    auto* peer = window.getPeer();

    if (display == nullptr || peer == nullptr)
        return false;

    auto* d = asDisplay (display);
    XSync (d, False);
    const auto clientBits = ~d->resource_mask;
    const auto windowH = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    // Down the windows that contain the pointer, from the top-level to the innermost.
    for (auto current = windowH; current != None;)
    {
        ::Window root = 0, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;

        // False when the pointer is on another screen; None when no child of current contains the
        // pointer, which ends the descent.
        if (XQueryPointer (d, current, &root, &child, &rootX, &rootY, &x, &y, &mask) == False || child == None)
            break;

        XWindowAttributes attributes {};

        // all_event_masks is the union of every client's selected events, so this finds a window
        // of another client that selected KeyPress.
        if ((child & clientBits) != (windowH & clientBits) && XGetWindowAttributes (d, child, &attributes) != 0
            && (attributes.all_event_masks & KeyPressMask) != 0)
            return true;

        current = child;
    }

    return false;
}

bool XTestHand::showsTopLevelWindowNamed (const char* name) const
{
    return ! screenBoundsOfTopLevelWindowNamed (name).isEmpty();
}

juce::Rectangle<int> XTestHand::screenBoundsOfTopLevelWindowNamed (const char* name) const
{
    if (display == nullptr)
        return {};

    auto* d = asDisplay (display);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // Only the root's direct children are looked at, in stacking order from the bottom; the first
    // one matching wins.
    if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) == 0)
        return {};

    // The framework writes the name as UTF-8, which XFetchName does not read.
    const auto nameProperty = XInternAtom (d, "WM_NAME", False);
    juce::Rectangle<int> found;

    for (unsigned int i = 0; i < count && found.isEmpty(); ++i)
    {
        XWindowAttributes attributes;

        if (XGetWindowAttributes (d, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* value = nullptr;

        // Reads up to 256 32-bit units; the name matches only as 8-bit data of exactly its length
        // and bytes, so a longer title with the same start does not match.
        if (XGetWindowProperty (d, children[i], nameProperty, 0, 256, False, AnyPropertyType, &type, &format,
                                &items, &remaining, &value) == Success && value != nullptr
            && format == 8 && std::strlen (name) == items && std::memcmp (value, name, items) == 0)
        {
            int x = 0, y = 0;
            ::Window child = 0;
            XTranslateCoordinates (d, children[i], DefaultRootWindow (d), 0, 0, &x, &y, &child);
            found = { x, y, attributes.width, attributes.height };
        }

        // Freed on every pass, matched or not.
        if (value != nullptr)
            XFree (value);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}
