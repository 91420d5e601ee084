#include "VyrLufs.h"

#include <cmath>

void VyrLufs::setSampleRate (float sampleRate)
{
    // All constants are single precision. Each stage is the bilinear transform of an analogue
    // prototype whose corner is prewarped with tan (pi * fc / fs).
    const auto t = 1.0f / sampleRate;

    {
        // High shelf: fc = 1681.9745 Hz, Q = 0.7071752, +3.99984 dB (linear 1.5848647); the mid
        // gain 1.2587210 times 1/Q gives 1.779928.
        const auto k = std::tan (5284.0786f * t);
        const auto a0 = 1.0f + 1.4140767f * k + k * k;
        preFilter.a1 = (2.0f * k * k - 2.0f) / a0;
        preFilter.a2 = (1.0f - 1.4140767f * k + k * k) / a0;
        preFilter.b0 = (1.5848647f + 1.779928f * k + k * k) / a0;
        preFilter.b1 = (2.0f * k * k - 3.1697295f) / a0;
        preFilter.b2 = (1.5848647f - 1.779928f * k + k * k) / a0;
    }

    {
        // High-pass: fc = 38.135473 Hz, Q = 0.50032706. The numerator stays 1, -2, 1 as in the
        // published filter, whose passband gain is therefore slightly above 1.
        const auto k = std::tan (119.80612f * t);
        const auto a0 = 1.0f + 1.9986926f * k + k * k;
        highPass.a1 = (2.0f * k * k - 2.0f) / a0;
        highPass.a2 = (1.0f - 1.9986926f * k + k * k) / a0;
        highPass.b0 = 1.0f;
        highPass.b1 = -2.0f;
        highPass.b2 = 1.0f;
    }

    const auto windowLength = static_cast<std::uint64_t> (0.4f * sampleRate);

    for (auto& w : windows)
        w.setLength (windowLength);
}

//==============================================================================
float VyrLufs::processBiquad (const Coefficients& c, BiquadState& s, float x) noexcept
{
    const auto w = x - c.a1 * s.w1 - c.a2 * s.w2;
    const auto y = c.b0 * w + c.b1 * s.w1 + c.b2 * s.w2;
    s.w2 = s.w1;
    s.w1 = w;
    return y;
}

void VyrLufs::processSample (float left, float right) noexcept
{
    const float inputs[] = { left, right };

    for (size_t c = 0; c < 2; ++c)
    {
        auto& state = channelStates[c];
        const auto y = processBiquad (preFilter, state.preFilterState, inputs[c]);
        const auto z = processBiquad (highPass, state.highPassState, y);
        meanSquares[c].store (windows[c].processSample (z), std::memory_order_relaxed);
    }
}

void VyrLufs::processBlock (const float* left, const float* right, int numSamples, bool active) noexcept
{
    if (! active)
        return;

    for (int j = 0; j < numSamples; ++j)
        processSample (left[j], right[j]);

    // A NaN or an infinity in the metered signal would stay in the K-weighting's states for good; the
    // windows let it go by themselves once it has passed through them.
    for (auto& state : channelStates)
        if (! std::isfinite (state.preFilterState.w1 + state.preFilterState.w2 + state.highPassState.w1 + state.highPassState.w2))
            state = {};
}

float VyrLufs::getMeanSquare (int channel) const noexcept
{
    return meanSquares[channel == 0 ? 0 : 1].load (std::memory_order_relaxed);
}
