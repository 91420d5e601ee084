#pragma once

/** The conversions of the dynamic bands' gain computer over a block of samples: the computer's
    recursions (level window, threshold follower, envelope) are serial, but everything between them
    is done sample by sample alike and runs sixteen samples at a time where the processor can.

    Every block form gives the same bits as its scalar form, on every processor: the same operations
    in the same order, nothing fused.
*/
class GainComputerMath
{
public:
    /** log10 of x > 0 (a finite float), computed in double and rounded once: the correctly rounded
        value except where it lies within about 1e-15 of halfway between two floats. */
    [[nodiscard]] static float log10 (float x) noexcept;

    /** out[i] = log10 (x[i]) for n values; out may be x. */
    static void log10 (const float* x, float* out, int n) noexcept;

    /** out[i] = ::fastLog2 (x[i]) for n values; out may be x. */
    static void fastLog2 (const float* x, float* out, int n) noexcept;

    /** out[i] = ::fastPow2 (p[i]) for n values; out may be p. */
    static void fastPow2 (const float* p, float* out, int n) noexcept;
};
