#pragma once

/** Glide of one band parameter in the per-sample path: a one-pole lag plus a constant slew, so that
    the value reaches its target in finite time. */
struct ParameterSmoother
{
    /** step is the constant slew per sample, in the parameter's unit. */
    explicit ParameterSmoother (float slewPerSample) noexcept : step (slewPerSample) {}

    /** Rescales the time constant for fs (Hz) and forces one glide step from 0. */
    void setSampleRate (float fs) noexcept
    {
        scaledTime = time * fs * 2.2675737e-05f;
        coefficient = 1.0f / (scaledTime + 1.0f);
        sampleRate = fs;
        current = 0.0f;
        needsUpdate = true;
    }

    /** Jumps to value; the next glide step reports a move even though it stays there. */
    void snapTo (float value) noexcept
    {
        current = value;
        needsUpdate = true;
    }

    /** One step towards target; returns whether the value was (re)applied. */
    bool glideTowards (float target) noexcept
    {
        if (target == current && ! needsUpdate)
            return false;

        needsUpdate = false;
        const bool rising = target > current;
        float next = (current * scaledTime + target) * coefficient + (rising ? step : -step);
        if (rising != (target > next))
            next = target;
        current = next;
        return true;
    }

    float time = 1000.0f;         ///< time constant in samples at 44.1 kHz
    float scaledTime = 1000.0f;   ///< time constant in samples at sampleRate
    float step;
    float coefficient = 1.0f / 1001.0f;
    float sampleRate = 44100.0f;
    float current = 0.0f;
    bool needsUpdate = true;
};
