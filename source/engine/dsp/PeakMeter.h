#pragma once

#include <atomic>

/** A decaying peak: jumps to every larger |x| and otherwise falls by about 26 dB per second, at
    any sample rate. The value stays within 0..1.

    Threading: setSampleRate(), reset() and processBlock() on the audio thread; getPeak() from any
    thread.
*/
class PeakMeter
{
public:
    PeakMeter() = default;

    //==============================================================================
    /** Sets the per-sample decay for sampleRate (Hz, > 0): a factor of about e^-3 per second. */
    void setSampleRate (float sampleRate) noexcept;

    /** Drops the held value to 0. */
    void reset() noexcept;

    /** Updates the peak from numSamples samples; does nothing unless active (the engine passes its
        editor-showing flag), so the held value neither rises nor decays while hidden. */
    void processBlock (const float* samples, int numSamples, bool active) noexcept;

    //==============================================================================
    /** The held value, linear 0..1. Any thread. */
    [[nodiscard]] float getPeak() const noexcept { return peak.load (std::memory_order_relaxed); }

private:
    float decay = 1.0f;
    std::atomic<float> peak { 0.0f };
};
