#pragma once

#include "SimdTargets.h"

/** The state-variable section step of the block paths on a processor with FMA: the kernel step of
    StateVariableFilterMultiChannel (e = x - s2, bp = c1 s1 + c2 e, lp = s2 + c2 s1 + c3 e, the states
    2 bp - s1 and 2 lp - s2, the output w0 x + w1 bp + w2 lp) with its multiply-adds fused, in this
    order:

        bp  = fma (c1, s1, c2 e)         lp  = fma (c3, e, fma (c2, s1, s2))
        s1' = fms (2, bp, s1)            s2' = fms (2, lp, s2)
        out = fma (w2, lp, fma (w1, bp, w0 x))

    Every kernel that fuses (the paired and quad kernels of StereoSectionChain, and the band filters'
    own block loops) uses exactly these operations, so their results agree to the bit whatever their
    width. Both channels of a section share one register; a single channel uses its low lane. */
struct FusedSectionStep
{
    VYR_FMA static inline __m128d step (__m128d x, __m128d& s1, __m128d& s2, double c1, double c2, double c3, double w0, double w1,
                                        double w2) noexcept
    {
        const __m128d two = _mm_set1_pd (2.0);
        const __m128d e = _mm_sub_pd (x, s2);
        const __m128d bp = _mm_fmadd_pd (_mm_set1_pd (c1), s1, _mm_mul_pd (_mm_set1_pd (c2), e));
        const __m128d lp = _mm_fmadd_pd (_mm_set1_pd (c3), e, _mm_fmadd_pd (_mm_set1_pd (c2), s1, s2));
        s1 = _mm_fmsub_pd (two, bp, s1);
        s2 = _mm_fmsub_pd (two, lp, s2);
        return _mm_fmadd_pd (_mm_set1_pd (w2), lp, _mm_fmadd_pd (_mm_set1_pd (w1), bp, _mm_mul_pd (_mm_set1_pd (w0), x)));
    }

    VYR_FMA static inline double step (double x, double& s1, double& s2, double c1, double c2, double c3, double w0, double w1,
                                       double w2) noexcept
    {
        __m128d v1 = _mm_set_sd (s1), v2 = _mm_set_sd (s2);
        const __m128d out = step (_mm_set_sd (x), v1, v2, c1, c2, c3, w0, w1, w2);
        s1 = _mm_cvtsd_f64 (v1);
        s2 = _mm_cvtsd_f64 (v2);
        return _mm_cvtsd_f64 (out);
    }
};
