#pragma once

#include "LinearRamp.h"

#include <atomic>

/** Mutes the engine's output for a while and then fades it in linearly; used after a state load so
    the jump to the new settings is not heard, and at a new rate while filters still hold the old
    rate's states. Only such old state can click: from a fresh or reset start there is nothing to
    hide, and the output sounds at full level from its first sample.

    trigger(), hold() and release() run on any thread, nextGain(), skip(), setSampleRate() and the
    sound notes on the audio thread; the only fields both sides touch are atomics.
*/
class VyrFadeOutAndIn
{
public:
    VyrFadeOutAndIn() = default;
    virtual ~VyrFadeOutAndIn() = default;

    //==============================================================================
    /** Takes a new rate (Hz, > 0); the fade-in restarts from silence if anything sounded since the
        last fresh start. Audio thread. */
    void setSampleRate (float newSampleRate) noexcept;

    /** The output sounded: the filters hold state that a jump would click with. Audio thread. */
    void noteSound() noexcept { soundSinceFreshStart.store (true, std::memory_order_relaxed); }

    /** The filters start clear (a reset): nothing old is left to hide. Audio thread. */
    void noteFreshStart() noexcept { soundSinceFreshStart.store (false, std::memory_order_relaxed); }

    /** Starts a mute of lengthMs followed by the fade-in, if anything sounded since the last fresh
        start. Any thread. */
    void trigger() noexcept;

    /** Mutes from now until the matching release(), which then starts the mute of lengthMs and the
        fade-in: for a change that takes a while, such as a state restore. Holds nest. Any thread. */
    void hold() noexcept;
    void release() noexcept;

    /** Some hold() is not released yet. */
    [[nodiscard]] bool isHeld() const noexcept { return holds.load (std::memory_order_relaxed) > 0; }

    /** The gain for the next output sample: 0 while muting, then the fade-in ramp toward 1. Audio thread. */
    float nextGain() noexcept;

    /** Moves on by n samples that nobody hears (the output is bypassed): a mute and a fade-in run
        out meanwhile instead of waiting. Audio thread. */
    void skip (int n) noexcept;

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
    std::atomic<bool> soundSinceFreshStart { false };
    LinearRamp ramp;
};
