#pragma once

#include <memory>

/** A value that one thread may replace while others read it, always read whole.

    A plain value of several parts (two colours, a juce::String, whose assignment swaps a
    reference-counted pointer non-atomically) can be read half old and half new, or touch freed
    text. Here every store publishes a new immutable holder with one atomic exchange and every load
    takes its own reference first, so a reader gets the old value or the new one. Not for the audio
    thread: the shared_ptr atomics of the standard library may lock internally.
*/
template <typename T>
class AtomicValue
{
public:
    explicit AtomicValue (const T& initial = {})
        : value (std::make_shared<const T> (initial)) {}

    [[nodiscard]] T load() const { return *std::atomic_load (&value); }
    void store (const T& newValue) { std::atomic_store (&value, std::make_shared<const T> (newValue)); }

private:
    std::shared_ptr<const T> value;

    AtomicValue (const AtomicValue&) = delete;
    AtomicValue& operator= (const AtomicValue&) = delete;
};
