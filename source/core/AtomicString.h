#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A string that one thread may replace while another reads it.

    juce::String assignment swaps a reference-counted pointer non-atomically, so a concurrent
    reader can touch freed text. Here every store publishes a new immutable holder with one atomic
    exchange and every load takes its own reference first. Not for the audio thread: the shared_ptr
    atomics of the standard library may lock internally.
*/
class AtomicString
{
public:
    explicit AtomicString (const juce::String& initial = {})
        : text (std::make_shared<const juce::String> (initial)) {}

    [[nodiscard]] juce::String load() const { return *std::atomic_load (&text); }
    void store (const juce::String& newText) { std::atomic_store (&text, std::make_shared<const juce::String> (newText)); }

private:
    std::shared_ptr<const juce::String> text;

    JUCE_DECLARE_NON_COPYABLE (AtomicString)
};
