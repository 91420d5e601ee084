#pragma once

#include "StateVariableFilterMultiChannel.h"

#include <algorithm>

/** The sections of consecutive stereo band filters whose coefficients hold for a whole block, run as
    one cascade: every sample goes through all of them before the next sample starts.

    Run one band after the other, a band of one section is bound by the latency of its own recursion;
    run together, the recursions of different sections overlap. With AVX and FMA, two cascaded sections share
    one register (both channels of each), the second running one sample behind the first, so that the
    pair costs about one section's instructions.

    Every section hands its output to the next one in double; a sample is rounded to float once, where
    it leaves the chain. The block goes through a double scratch a chunk at a time, so that the passes
    a long chain is split into (of eight or sixteen sections, after the processor's registers) hand each
    other doubles too. The results are therefore bit-identical to running each section's block on its
    own over doubles: the same double operations in the same order (the kernel step, with its
    multiply-adds fused as FusedSectionStep does where the processor has FMA), wherever the passes
    split the chain.

    Collect with add(), then process(); audio thread only, never allocates. The sections are observed,
    not owned, and must stay alive and unchanged until process() returns.
*/
class StereoSectionChain
{
public:
    using Section = StateVariableFilterMultiChannel<2>;

    /** Sixteen bands of the largest construction (a flat-top bell: four filters of eight sections). */
    static constexpr int capacity = 16 * 4 * 8;

    /** The level detectors' state leak per sample, as the band filters apply it. */
    static constexpr double leakFactor = (double) 0.99900001f;

    /** A section's coefficients for one sample (a1..a3 from g and k, then the output mix). */
    struct SampleCoefficients
    {
        double a1, a2, a3, m0, m1, m2;
    };

    /** Per-sample coefficients are kept in rings: sample i at index i % ringLength. */
    static constexpr int ringLength = 64;

    /** One section's ring, each coefficient in an array of its own, so that a run of samples is
        written with whole vector stores. */
    struct CoefficientRing
    {
        alignas (64) double a1[ringLength], a2[ringLength], a3[ringLength], m0[ringLength], m1[ringLength], m2[ringLength];

        [[nodiscard]] SampleCoefficients at (int i) const noexcept { return { a1[i], a2[i], a3[i], m0[i], m1[i], m2[i] }; }

        void set (int i, const SampleCoefficients& c) noexcept { fill (i, 1, c); }

        /** c at entries first .. first + count - 1. */
        void fill (int first, int count, const SampleCoefficients& c) noexcept
        {
            std::fill_n (a1 + first, count, c.a1);
            std::fill_n (a2 + first, count, c.a2);
            std::fill_n (a3 + first, count, c.a3);
            std::fill_n (m0 + first, count, c.m0);
            std::fill_n (m1 + first, count, c.m1);
            std::fill_n (m2 + first, count, c.m2);
        }
    };

    /** Writes the coefficients of samples start .. start + count - 1 (count <= ringLength / 2) into the
        rings handed to runVarying. */
    using FillRows = void (*) (void* context, int start, int count);

    //==============================================================================
    /** Whether numSections more sections fit. */
    [[nodiscard]] bool hasRoomFor (int numSections) const noexcept { return count + numSections <= capacity; }

    [[nodiscard]] bool isEmpty() const noexcept { return count == 0; }

    /** Appends a section after those collected so far; the caller checked hasRoomFor. */
    void add (Section& section) noexcept;

    /** Runs the collected sections over n stereo samples in place, keeps their states and empties the
        chain. */
    void process (float* left, float* right, int n) noexcept;

    //==============================================================================
    /** Runs numSections sections in series over n stereo samples in place, without collecting them
        first. With leak, every section's state is multiplied by leakFactor after each sample. */
    static void run (Section* const* sections, int numSections, bool leak, float* left, float* right, int n) noexcept;

    /** Runs 1 to 8 sections in series over n stereo samples in place, section j on the coefficients
        entry i % ringLength of rows[j] at sample i (the dynamic bands' gain tables); the sections' own
        coefficients are not read. fill(context, ...) is called for each half ring of samples before
        they are used, so a block of any length needs only the rings. */
    static void runVarying (Section* const* sections, const CoefficientRing* const* rows, int numSections, float* left,
                            float* right, int n, FillRows fill, void* context) noexcept;

private:
    Section* sections[capacity] = {}; ///< observed, in processing order
    int count = 0;
};
