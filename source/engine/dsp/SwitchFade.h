#pragma once

#include <algorithm>

/** How much of a switched signal sounds, moving between 0 and 1 over a fixed time whenever the
    switch flips. The amount follows an S curve (3p² - 2p³ of the linear position p) that leaves and
    reaches its ends flat: a crossfade shaped so splatters far less above the signal than a linear
    one of the same length. At either end the amount is exactly 0 or 1. Audio thread only.
*/
struct SwitchFade
{
    /** timeSeconds: the time of a full move, > 0. Starts off. */
    explicit SwitchFade (float timeSeconds) noexcept : timeSec (timeSeconds) {}

    /** Takes a rate (Hz, > 0); the position stays. */
    void setSampleRate (float fs) noexcept { step = 1.0f / (timeSec * fs); }

    /** Jumps to an end: for a switch that is where it stood when the sound starts anew. */
    void snapTo (bool on) noexcept { position = on ? 1.0f : 0.0f; }

    /** At the end that on selects: nextAmount (on) would return exactly 0 or 1 and change nothing. */
    [[nodiscard]] bool isSettledAt (bool on) const noexcept { return position == (on ? 1.0f : 0.0f); }

    /** One sample's move toward on (1) or off (0); returns the amount for that sample. */
    float nextAmount (bool on) noexcept
    {
        position = on ? std::min (position + step, 1.0f) : std::max (position - step, 0.0f);
        return shape (position);
    }

    /** The S curve at linear position p in [0, 1]. */
    static float shape (float p) noexcept { return p * p * (3.0f - 2.0f * p); }

    float timeSec;
    float step = 1.0f;
    float position = 0.0f; ///< linear position between the ends
};
