#pragma once

#include <cstddef>
#include <vector>

/** The gain computer of a dynamic band: a soft-knee characteristic over a level above a threshold
    (dB), an attack/release envelope on the gain change, a look-ahead delay line and the make-up gain.

    setSampleRate allocates (the delay line); everything else is audio-thread safe.
*/
class VyrCompressor
{
public:
    /** Sample rate in Hz (> 0): time coefficients, the delay in samples (delayTimeSec of 250 ms)
        and a new delay line of silence as long as that delay needs. Allocates only when the line
        grows beyond its largest size so far. */
    void setSampleRate (float fs);

    /** Sets attackSec / releaseSec (seconds, > 0) and their smoothing coefficients at the current rate. */
    void setTimes (float attackSeconds, float releaseSeconds) noexcept;

    //==============================================================================
    /** Turns a level above the threshold (dB, in place) into a gain change in dB (<= 0 with a
        negative slope): 0 below the knee, slope times the excess above it, a parabola inside. */
    void applyCharacteristic (float& levelAboveThresholdDb) noexcept;

    /** One sample after the characteristic: follows the envelope, delays it, adds the make-up
        gain; returns the linear gain, which is also kept as getLastGain(). */
    float processGainChange (float gainChangeDb) noexcept;

    [[nodiscard]] float getLastGain() const noexcept { return lastGain; }

    //==============================================================================
    float knee = 0.0f;         ///< dB
    float threshold = -10.0f;  ///< dB
    float attackSec = 0.01f;
    float releaseSec = 0.15f;
    float slope = 0.0f;        ///< gain change per dB above the knee (-0.9 is 10:1)
    float makeUpGainDb = 0.0f;
    float envelope = 0.0f;     ///< dB
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float delayTimeSec = 0.0f; ///< look-ahead as a fraction of the line, 0 .. 1 (0: one sample)

private:
    static float coefficientFor (float seconds, float fs) noexcept;

    std::vector<float> delayLine;
    std::size_t delayWrite = 0;
    std::size_t delaySamples = 1;
    float sampleRate = 0.0f;
    float lastGain = 1.0f;
};
