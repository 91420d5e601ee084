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
    /** n samples of the gain change: for each, the soft-knee characteristic of levelDb[i] over
        thresholdDb[i] (0 below the knee, slope times the excess above it, a parabola inside; <= 0 with
        a negative slope), the attack/release envelope, the delay and the make-up gain. Writes the
        delayed change plus make-up gain (dB) to gainDb; threshold keeps the last thresholdDb. */
    void processBlock (const float* levelDb, const float* thresholdDb, float* gainDb, int n) noexcept;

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
};
