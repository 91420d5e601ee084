#include "PeakMeter.h"

#include <algorithm>
#include <cmath>

void PeakMeter::setSampleRate (float sampleRate) noexcept
{
    // (1 - 3/fs)^fs approaches e^-3 per second; the cap keeps the decay below 1 up to 3 MHz.
    decay = std::min (1.0f - 3.0f / sampleRate, 0.999999f);
}

void PeakMeter::reset() noexcept
{
    peak.store (0.0f, std::memory_order_relaxed);
}

void PeakMeter::processBlock (const float* samples, int numSamples, bool active) noexcept
{
    if (! active)
        return;

    auto p = peak.load (std::memory_order_relaxed);

    for (int j = 0; j < numSamples; ++j)
    {
        const auto magnitude = std::abs (samples[j]);

        // A NaN sample fails the comparison and only lets the peak decay.
        p = magnitude > p ? magnitude : p * decay;
        p = std::min (std::max (p, 0.0f), 1.0f);
    }

    peak.store (p, std::memory_order_relaxed);
}
