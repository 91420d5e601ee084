#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The Linux message loop's one-message step; declared by the framework only for its own use.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** Delivers every message already posted to the message queue (async updates, callAsync). */
inline void deliverPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
