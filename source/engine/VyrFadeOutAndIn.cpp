#include "VyrFadeOutAndIn.h"

void VyrFadeOutAndIn::setSampleRate (float newSampleRate) noexcept
{
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    ramp.setSampleRate (newSampleRate);
}

void VyrFadeOutAndIn::trigger() noexcept
{
    muteSamplesRemaining.exchange (static_cast<int> (lengthMs * 0.001f * sampleRate.load (std::memory_order_relaxed)));
}

float VyrFadeOutAndIn::nextGain() noexcept
{
    if (muteSamplesRemaining.load (std::memory_order_relaxed) > 0)
    {
        ramp.current = 0.0f;
        muteSamplesRemaining.fetch_sub (1);
        return 0.0f;
    }

    return ramp.stepToward (1.0f);
}
