#pragma once

#include <juce_events/juce_events.h>

/** Keeps every action message it hears, in order. */
struct ActionRecorder final : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};
