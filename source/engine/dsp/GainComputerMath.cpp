#include "GainComputerMath.h"

#include "EqCalculationUtility.h"
#include "SimdTargets.h"

#include <cmath>

namespace
{
constexpr double ln2 = 0.6931471805599453;
constexpr double log10OfE = 0.4342944819032518;
constexpr double sqrtHalf = 0.7071067811865476;

/** 1/3, 1/5, ... 1/17: ln m = 2 atanh f = 2 (f + f^3/3 + f^5/5 + ...) with f = (m - 1) / (m + 1).
    For m within [sqrt 0.5, sqrt 2), |f| <= 0.172 and the series left out is below 1e-13 of the result. */
constexpr double inverseOdd[] = { 1.0 / 3.0, 1.0 / 5.0, 1.0 / 7.0, 1.0 / 9.0, 1.0 / 11.0, 1.0 / 13.0, 1.0 / 15.0, 1.0 / 17.0 };
constexpr int numTerms = (int) (sizeof (inverseOdd) / sizeof (inverseOdd[0]));

/** log10 of a positive finite x from its exponent e and mantissa m in [0.5, 1) (x = m 2^e). */
double log10Of (double m, double e) noexcept
{
    if (m < sqrtHalf)
    {
        m *= 2.0;
        e -= 1.0;
    }
    const double f = (m - 1.0) / (m + 1.0);
    const double s = f * f;
    double p = inverseOdd[numTerms - 1];
    for (int i = numTerms - 2; i >= 0; --i)
        p = p * s + inverseOdd[i];
    const double t = f + f;
    return (e * ln2 + (t + t * (s * p))) * log10OfE;
}

using simd::allLanes;
constexpr __mmask16 allSixteen = 0xffff;

/** log10Of on eight lanes, the same operations in the same order. */
VYR_AVX512 inline __m256 log10Lanes (__m256 x) noexcept
{
    const __m512d xd = _mm512_mask_cvtps_pd (_mm512_setzero_pd(), allLanes, x);
    __m512d m = _mm512_mask_getmant_pd (xd, allLanes, xd, _MM_MANT_NORM_p5_1, _MM_MANT_SIGN_src);
    __m512d e = _mm512_add_pd (_mm512_mask_getexp_pd (xd, allLanes, xd), _mm512_set1_pd (1.0));

    const __mmask8 low = _mm512_cmp_pd_mask (m, _mm512_set1_pd (sqrtHalf), _CMP_LT_OQ);
    m = _mm512_mask_mul_pd (m, low, m, _mm512_set1_pd (2.0));
    e = _mm512_mask_sub_pd (e, low, e, _mm512_set1_pd (1.0));

    const __m512d one = _mm512_set1_pd (1.0);
    const __m512d f = _mm512_div_pd (_mm512_sub_pd (m, one), _mm512_add_pd (m, one));
    const __m512d s = _mm512_mul_pd (f, f);
    __m512d p = _mm512_set1_pd (inverseOdd[numTerms - 1]);
    for (int i = numTerms - 2; i >= 0; --i)
        p = _mm512_add_pd (_mm512_mul_pd (p, s), _mm512_set1_pd (inverseOdd[i]));
    const __m512d t = _mm512_add_pd (f, f);
    const __m512d lnM = _mm512_add_pd (t, _mm512_mul_pd (t, _mm512_mul_pd (s, p)));
    const __m512d result = _mm512_mul_pd (_mm512_add_pd (_mm512_mul_pd (e, _mm512_set1_pd (ln2)), lnM), _mm512_set1_pd (log10OfE));
    return _mm512_mask_cvtpd_ps (_mm256_setzero_ps(), allLanes, result);
}

/** out[i] = log10Of for n values, eight at a time. */
VYR_AVX512 void log10Block (const float* x, float* out, int n) noexcept
{
    for (int i = 0; i < n; i += 8)
    {
        const __m256i valid = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (n - i), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
        _mm256_maskstore_ps (out + i, valid, log10Lanes (_mm256_maskload_ps (x + i, valid)));
    }
}

/** ::fastLog2 on sixteen lanes. */
VYR_AVX512 inline __m512 fastLog2Lanes (__m512 x) noexcept
{
    const __m512i bits = _mm512_castps_si512 (x);
    const __m512 m = _mm512_castsi512_ps (_mm512_or_si512 (_mm512_and_si512 (bits, _mm512_set1_epi32 (0x7FFFFF)), _mm512_set1_epi32 (0x3F000000)));
    __m512 r = _mm512_sub_ps (_mm512_mul_ps (_mm512_mask_cvtepu32_ps (_mm512_setzero_ps(), allSixteen, bits), _mm512_set1_ps (1.1920929e-7f)), _mm512_set1_ps (124.22552f));
    r = _mm512_sub_ps (r, _mm512_mul_ps (_mm512_set1_ps (1.4980303f), m));
    return _mm512_sub_ps (r, _mm512_div_ps (_mm512_set1_ps (1.72588f), _mm512_add_ps (_mm512_set1_ps (0.35208872f), m)));
}

/** ::fastPow2 on sixteen lanes. */
VYR_AVX512 inline __m512 fastPow2Lanes (__m512 p) noexcept
{
    const __m512 offset = _mm512_maskz_mov_ps (_mm512_cmp_ps_mask (p, _mm512_setzero_ps(), _CMP_LT_OQ), _mm512_set1_ps (1.0f));
    // max returns its second operand for a NaN, as fmax returns the number.
    const __m512 pc = _mm512_mask_min_ps (p, allSixteen, _mm512_mask_max_ps (p, allSixteen, p, _mm512_set1_ps (-126.0f)), _mm512_set1_ps (127.0f));
    const __m512 z = _mm512_add_ps (_mm512_sub_ps (pc, _mm512_mask_roundscale_ps (pc, allSixteen, pc, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)), offset);
    __m512 v = _mm512_add_ps (_mm512_add_ps (pc, _mm512_set1_ps (121.274055f)),
                              _mm512_div_ps (_mm512_set1_ps (27.7280235f), _mm512_sub_ps (_mm512_set1_ps (4.84252548f), z)));
    v = _mm512_mul_ps (_mm512_sub_ps (v, _mm512_mul_ps (_mm512_set1_ps (1.49012911f), z)), _mm512_set1_ps (8388608.0f));
    return _mm512_castsi512_ps (_mm512_mask_cvttps_epi32 (_mm512_setzero_si512(), allSixteen, v));
}

/** out[i] = lanes (in[i]) for n values, sixteen at a time. */
template <__m512 (*lanes) (__m512)>
VYR_AVX512 void forSixteen (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; i += 16)
    {
        const auto valid = (__mmask16) (n - i >= 16 ? 0xffff : (1u << (n - i)) - 1);
        _mm512_mask_storeu_ps (out + i, valid, lanes (_mm512_maskz_loadu_ps (valid, in + i)));
    }
}
/** out[i] = scalar (in[i]) for n values, by block where the processor has AVX-512. */
template <void (*block) (const float*, float*, int) noexcept, float (*scalar) (float) noexcept>
void eachValue (const float* in, float* out, int n) noexcept
{
    if (simd::hasAvx512)
    {
        block (in, out, n);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = scalar (in[i]);
}
} // namespace

float GainComputerMath::log10 (float x) noexcept
{
    int e = 0;
    const double m = std::frexp ((double) x, &e);
    return (float) log10Of (m, (double) e);
}

void GainComputerMath::log10 (const float* x, float* out, int n) noexcept
{
    eachValue<log10Block, GainComputerMath::log10> (x, out, n);
}

void GainComputerMath::fastLog2 (const float* x, float* out, int n) noexcept
{
    eachValue<forSixteen<fastLog2Lanes>, ::fastLog2> (x, out, n);
}

void GainComputerMath::fastPow2 (const float* p, float* out, int n) noexcept
{
    eachValue<forSixteen<fastPow2Lanes>, ::fastPow2> (p, out, n);
}
