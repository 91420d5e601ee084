#pragma once

#include "LinearRamp.h"

#include <atomic>

/** Mutes the engine's output for a while and then fades it in linearly; used after a state load so
    the jump to the new settings is not heard.

    trigger() runs on the message thread, nextGain() and setSampleRate() on the audio thread; the
    only field both touch is the atomic mute counter.
*/
class VyrFadeOutAndIn
{
public:
    VyrFadeOutAndIn() = default;
    virtual ~VyrFadeOutAndIn() = default;

    //==============================================================================
    /** Takes a new rate (Hz, > 0); the fade-in restarts from silence. Audio thread. */
    void setSampleRate (float newSampleRate) noexcept;

    /** Starts a mute of lengthMs followed by the fade-in. Message thread. */
    void trigger() noexcept;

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
        return muteSamplesRemaining.load (std::memory_order_relaxed) <= 0 && ramp.current == 1.0f;
    }

    /** Length of the mute in milliseconds. */
    static constexpr float lengthMs = 100.0f;

private:
    std::atomic<float> sampleRate { 44100.0f }; ///< written by the audio thread, read by trigger()
    std::atomic<int> muteSamplesRemaining { 0 };
    LinearRamp ramp;
};
