#pragma once

#include "engine/dsp/SimdTargets.h"
#include "engine/dsp/StereoSectionChain.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** One section's kernel step on one channel as the block paths take it: with the multiply-adds
    fused where the processor has FMA (std::fma rounds once, as the instructions do). */
inline double referenceStep (double x, double& s1, double& s2, double c1, double c2, double c3, double w0, double w1, double w2)
{
    using Section = StereoSectionChain::Section;
    if (! simd::hasFma)
        return Section::step (x, s1, s2, c1, c2, c3, w0, w1, w2);

    const double e = x - s2;
    const double bp = std::fma (c1, s1, c2 * e);
    const double lp = std::fma (c3, e, std::fma (c2, s1, s2));
    s1 = std::fma (2.0, bp, -s1);
    s2 = std::fma (2.0, lp, -s2);
    return std::fma (w2, lp, std::fma (w1, bp, w0 * x));
}

/** The plain per-section form of a cascade: each section over the whole block, one after the other,
    each handing its double output to the next; the samples are rounded to float once, at the end.
    With leak, every section's state is multiplied by the chain's leak factor after each sample. */
inline void runOneByOne (std::vector<StereoSectionChain::Section>& sections, bool leak, std::vector<float>& left, std::vector<float>& right)
{
    std::vector<double> x[2] = { { left.begin(), left.end() }, { right.begin(), right.end() } };
    for (auto& s : sections)
        for (size_t i = 0; i < left.size(); ++i)
            for (int c = 0; c < 2; ++c)
            {
                x[c][i] = referenceStep (x[c][i], s.ic1eq[c], s.ic2eq[c], s.a1, s.a2, s.a3, s.m0, s.m1, s.m2);
                if (leak)
                {
                    s.ic1eq[c] *= StereoSectionChain::leakFactor;
                    s.ic2eq[c] *= StereoSectionChain::leakFactor;
                }
            }
    std::copy (x[0].begin(), x[0].end(), left.begin());
    std::copy (x[1].begin(), x[1].end(), right.begin());
}
