#pragma once

#include "PluginSession.h"

#include <functional>

namespace vyrhost
{
/** Makes this process's JUCE install its X error handlers when it opens the display (JUCE does so
    only in standalone applications). Without them Xlib's default handler ends the process on the
    first protocol error, such as the BadAtom a plug-in's own X connection may provoke.
    Call at the start of main, before any JUCE initialisation. */
void installJuceXErrorHandlers();

/** Opens the plug-in's editor in a top-level X11 window, lets host and plug-in run their message
    loops for settleMs, calls whileShown (if any) and closes the editor again: what a user does who
    only looks. whileProcessing as for saveEditorScreenshot. False with the reason when the editor
    cannot be opened. Needs an X display. */
bool showEditor (PluginSession& session, int settleMs, const std::function<void()>& whileShown, juce::String& error,
                 bool whileProcessing = false);

/** As showEditor, with the top-level window that holds the editor handed to whileShown: for a hand
    that acts on the window through the window system. */
bool showEditorInWindow (PluginSession& session, int settleMs, juce::String& error,
                         const std::function<void (juce::Component& window)>& whileShown);

/** Opens the plug-in's editor in an undecorated top-level X11 window, lets host and plug-in run
    their message loops for settleMs, reads the window's pixels back from the X server (the
    plug-in's own embedded windows included) and writes them to png. Prints the size and the
    colour covering most of the window, or the reason of a failure; false on failure.
    whileProcessing: the instance is prepared and processes noise on a thread of its own from
    before the editor opens until after it has closed. clicks: window points clicked in order after
    the editor has settled (then it settles again), to capture what a click opens. */
bool saveEditorScreenshot (PluginSession& session, const juce::File& png, int settleMs, bool whileProcessing = false,
                           const juce::Array<juce::Point<int>>& clicks = {});
}
