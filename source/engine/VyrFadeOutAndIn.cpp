/*
 * Turns trigger, hold and release into a per-sample gain: a mute count armed from the stored rate
 * is spent by nextGain before the ramp climbs back to 1.
 */
#include "VyrFadeOutAndIn.h"

void VyrFadeOutAndIn::setSampleRate (float newSampleRate) noexcept
{
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    ramp.setSampleRate (newSampleRate);

    // With nothing to hide after a fresh start, the ramp is set to full level instead of
    // restarting from 0.
    if (! soundSinceFreshStart.load (std::memory_order_relaxed))
        ramp.current = 1.0f;
}

void VyrFadeOutAndIn::trigger() noexcept
{
    if (! soundSinceFreshStart.load (std::memory_order_relaxed))
        return;

    // Example: at 48000 Hz this arms 4800 muted samples; a new trigger replaces the count rather
    // than adding to it.
    muteSamplesRemaining.exchange (static_cast<int> (lengthMs * 0.001f * sampleRate.load (std::memory_order_relaxed)));
}

void VyrFadeOutAndIn::hold() noexcept
{
    holds.fetch_add (1);
    trigger();
}

void VyrFadeOutAndIn::release() noexcept
{
    // The mute is armed before the hold ends, so the audio thread never finds neither.
    trigger();
    holds.fetch_sub (1);
}

float VyrFadeOutAndIn::nextGain() noexcept
{
    if (isHeld())
    {
        ramp.current = 0.0f;
        return 0.0f;
    }

    if (muteSamplesRemaining.load (std::memory_order_relaxed) > 0)
    {
        ramp.current = 0.0f;
        muteSamplesRemaining.fetch_sub (1);
        return 0.0f;
    }

    return ramp.stepToward (1.0f);
}

void VyrFadeOutAndIn::skip (int n) noexcept
{
    for (int i = 0; i < n && ! isIdle(); ++i)
        nextGain();
}
