#pragma once

#include "LinearRamp.h"

#include <atomic>

/** Mutes the engine's output for a while and then fades it in linearly; used after a state load so
    the jump to the new settings is not heard.

    trigger(), hold() and release() run on any thread, nextGain() and setSampleRate() on the audio
    thread; the only fields both sides touch are the atomic mute and hold counters.
*/
class VyrFadeOutAndIn
{
public:
    VyrFadeOutAndIn() = default;
    virtual ~VyrFadeOutAndIn() = default;

    //==============================================================================
    /** Takes a new rate (Hz, > 0); the fade-in restarts from silence. Audio thread. */
    void setSampleRate (float newSampleRate) noexcept;

    /** Starts a mute of lengthMs followed by the fade-in. Any thread. */
    void trigger() noexcept;

    /** Mutes from now until the matching release(), which then starts the mute of lengthMs and the
        fade-in: for a change that takes a while, such as a state restore. Holds nest. Any thread. */
    void hold() noexcept;
    void release() noexcept;

    /** Some hold() is not released yet. */
    [[nodiscard]] bool isHeld() const noexcept { return holds.load (std::memory_order_relaxed) > 0; }

    /** The gain for the next output sample: 0 while muting, then the fade-in ramp toward 1. Audio thread. */
    float nextGain() noexcept;

    /** The gain as it stands, without moving on: 0 while a mute is pending or under way. Audio thread. */
    [[nodiscard]] float heldGain() const noexcept
    {
        return muteSamplesRemaining.load (std::memory_order_relaxed) > 0 ? 0.0f : ramp.current;
    }

    /** No mute pending and the fade-in complete: nextGain() would return 1 and change nothing. */
    [[nodiscard]] bool isIdle() const noexcept
    {
        return ! isHeld() && muteSamplesRemaining.load (std::memory_order_relaxed) <= 0 && ramp.current == 1.0f;
    }

    /** Length of the mute in milliseconds. */
    static constexpr float lengthMs = 100.0f;

private:
    std::atomic<float> sampleRate { 44100.0f }; ///< written by the audio thread, read by trigger()
    std::atomic<int> muteSamplesRemaining { 0 };
    std::atomic<int> holds { 0 };
    LinearRamp ramp;
};
