#pragma once

/** A value that moves toward a target by a fixed step per sample, so a move over the full range
    takes timeSec at any sample rate. Audio thread only, apart from construction.
*/
struct LinearRamp
{
    /** Time for a full-range move in seconds. */
    float timeSec = 0.1f;
    /** Amount moved per sample: range / (timeSec * sampleRate). */
    float step = 1.0f / 4410.0f;
    /** Full range of the ramp. */
    float range = 1.0f;
    /** Hz. */
    float sampleRate = 44100.0f;
    /** The ramped value. */
    float current = 0.0f;

    /** Takes a new rate (Hz, > 0): recomputes the step and restarts from 0. */
    void setSampleRate (float newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        current = 0.0f;
        step = range / (timeSec * sampleRate);
    }

    /** Moves one step toward target without overshooting it; returns the new value. */
    float stepToward (float target) noexcept
    {
        if (target < current)
        {
            current -= step;

            if (current < target)
                current = target;
        }
        else if (target > current)
        {
            current += step;

            if (current > target)
                current = target;
        }

        return current;
    }
};
