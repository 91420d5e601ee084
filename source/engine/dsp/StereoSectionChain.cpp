#include "StereoSectionChain.h"

#include "FusedSectionStep.h"
#include "PlainSectionStep.h"
#include "SimdTargets.h"

#include <algorithm>
#include <cassert>
#include <immintrin.h>

namespace
{
using Section = StereoSectionChain::Section;

/** Sections per pass over the block; their states stay in registers across it. */
constexpr int sectionsPerPass = 8;

/** The same for AVX-512's 32 registers: sixteen sections (more spill to memory). With every section's
    recursion independent within an iteration, fewer passes of more sections overlap more of them. */
constexpr int quadsPerPass = 4;

constexpr int halfRing = StereoSectionChain::ringLength / 2;
constexpr int ringMask = StereoSectionChain::ringLength - 1;
static_assert ((StereoSectionChain::ringLength & ringMask) == 0, "the ring length is a power of two");

/** Stereo samples per chunk of the double scratch: 8 kB on the stack, a whole block of the usual
    sizes. A whole number of rings, so that a chunk's samples sit where the block's do in the rings. */
constexpr int chunkLength = 512;
static_assert (chunkLength % StereoSectionChain::ringLength == 0);

/** Runs body (samples, start, count) over the block a chunk at a time, the chunk's stereo samples
    interleaved in double (left of sample i at 2 i, right at 2 i + 1), and rounds them to float once
    at the end. The kernels work in place on such chunks, so consecutive passes hand each other
    doubles as consecutive sections within a pass do. */
template <typename Body>
void inDoubleChunks (float* left, float* right, int n, Body&& body) noexcept
{
    alignas (64) double samples[2 * chunkLength];
    for (int start = 0; start < n; start += chunkLength)
    {
        const int count = std::min (chunkLength, n - start);
        for (int i = 0; i < count; ++i)
        {
            samples[2 * i] = (double) left[start + i];
            samples[2 * i + 1] = (double) right[start + i];
        }
        body (samples, start, count);
        for (int i = 0; i < count; ++i)
        {
            left[start + i] = (float) samples[2 * i];
            right[start + i] = (float) samples[2 * i + 1];
        }
    }
}

/** A chunk's view of the rows' fill: the chunk's samples are the block's from offset on. */
struct ChunkFill
{
    StereoSectionChain::FillRows fill;
    void* context;
    int offset;

    static void rows (void* chunk, int start, int count) noexcept
    {
        const auto& self = *static_cast<const ChunkFill*> (chunk);
        self.fill (self.context, self.offset + start, count);
    }
};

/** numSections sections, both channels of a section in one SSE2 register, on Step's kernel step. */
template <int numSections, bool leak, typename Step>
__attribute__ ((always_inline)) inline void runSectionsWith (Section* const* s, double* samples, int n) noexcept
{
    __m128d s1[numSections], s2[numSections];
    for (int j = 0; j < numSections; ++j)
    {
        s1[j] = _mm_load_pd (s[j]->ic1eq);
        s2[j] = _mm_load_pd (s[j]->ic2eq);
    }

    for (int i = 0; i < n; ++i)
    {
        __m128d x = _mm_load_pd (samples + 2 * i);
        for (int j = 0; j < numSections; ++j)
        {
            const Section& c = *s[j];
            x = Step::step (x, s1[j], s2[j], c.a1, c.a2, c.a3, c.m0, c.m1, c.m2);
        }
        _mm_store_pd (samples + 2 * i, x);

        if constexpr (leak)
            for (int j = 0; j < numSections; ++j)
            {
                s1[j] = s1[j] * StereoSectionChain::leakFactor;
                s2[j] = s2[j] * StereoSectionChain::leakFactor;
            }
    }

    for (int j = 0; j < numSections; ++j)
    {
        _mm_store_pd (s[j]->ic1eq, s1[j]);
        _mm_store_pd (s[j]->ic2eq, s2[j]);
    }
}

template <int numSections, bool leak>
void runSections (Section* const* s, double* samples, int n) noexcept
{
    runSectionsWith<numSections, leak, PlainSectionStep> (s, samples, n);
}

/** runSections with the multiply-adds fused: a single section left over on a processor with FMA. */
template <int numSections, bool leak>
VYR_FMA void runFusedSections (Section* const* s, double* samples, int n) noexcept
{
    runSectionsWith<numSections, leak, FusedSectionStep> (s, samples, n);
}

template <bool leak>
void runSse (Section* const* s, int numSections, double* samples, int n) noexcept
{
    switch (numSections)
    {
        case 1: runSections<1, leak> (s, samples, n); break;
        case 2: runSections<2, leak> (s, samples, n); break;
        case 3: runSections<3, leak> (s, samples, n); break;
        case 4: runSections<4, leak> (s, samples, n); break;
        case 5: runSections<5, leak> (s, samples, n); break;
        case 6: runSections<6, leak> (s, samples, n); break;
        case 7: runSections<7, leak> (s, samples, n); break;
        default: runSections<8, leak> (s, samples, n); break;
    }
}

/** Whether every one of the sections mixes its output as a bell does (m0 = 1, m2 = 0): bells, and
    band-less 0 dB sections, are most of a typical chain and have a shortcut. */
bool allBells (Section* const* s, int numSections) noexcept
{
    return std::all_of (s, s + numSections, [] (const Section* c) { return c->m0 == 1.0 && c->m2 == 0.0; });
}

/** A skewed pass over a block of n samples: iteration t has its first section on sample t and its
    last skew samples behind, so the first and the last skew iterations have sections outside the
    block and check their edges. Inlined into each kernel, whose instruction set it takes. */
template <typename Pass>
__attribute__ ((always_inline)) inline void runSkewed (Pass& pass, double* samples, int n) noexcept
{
    int t = 0;
    for (; t < std::min (Pass::skew, n); ++t)
        pass.template advance<true> (t, samples, n);
    for (; t < n; ++t)
        pass.template advance<false> (t, samples, n);
    for (; t < n + Pass::skew; ++t)
        pass.template advance<true> (t, samples, n);
}

/** runSkewed on per-sample coefficients, filled half a ring ahead: fill (context, ...) writes a half
    ring's samples before the iterations that start them, and an iteration reads at most skew samples
    back, which stay in the other half. */
template <typename Pass>
__attribute__ ((always_inline)) inline void runSkewedFilling (Pass& pass, double* samples, int n, StereoSectionChain::FillRows fill, void* context) noexcept
{
    static_assert (Pass::skew < halfRing, "an iteration reads no further back than the half ring filled before");
    int t = 0;
    for (int start = 0; start < n; start += halfRing)
    {
        const int end = std::min (start + halfRing, n);
        fill (context, start, end - start);
        for (; t < std::min (Pass::skew, end); ++t)
            pass.template advance<true> (t, samples, n);
        for (; t < end; ++t)
            pass.template advance<false> (t, samples, n);
    }
    for (; t < n + Pass::skew; ++t)
        pass.template advance<true> (t, samples, n);
}

//==============================================================================
/** Lanes 0-1: the first section of a pair (left, right); lanes 2-3: the second. */
VYR_AVX_FMA inline __m256d pairOf (double first, double second) noexcept
{
    return _mm256_set_pd (second, second, first, first);
}

VYR_AVX_FMA inline __m256d pairOf (const double* first, const double* second) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_load_pd (first)), _mm_load_pd (second), 1);
}

/** numPairs pairs of sections and, with withTail, one more section after them. In the pass over the
    block the second section of a pair runs one sample behind the first, and each pair one sample
    behind the one before (it takes the previous iteration's outputs), so that all the sections of an
    iteration are independent. The first and last `skew` iterations have sections outside the block;
    their lanes are computed but their states are not kept. With bells, every paired section is known
    to mix its output as a bell does (m0 = 1, m2 = 0): x + m1 bp, two operations fewer; the same
    value, as 1 x is x and adding 0 lp changes nothing but the sign of an exact zero. */
template <int numPairs, bool withTail, bool leak, bool varying, bool bells = false>
struct SkewedPairs
{
    using Rows = const StereoSectionChain::CoefficientRing* const*;

    static constexpr int skew = 2 * numPairs - (withTail ? 0 : 1); ///< input to output, in samples

    struct Coefficients
    {
        __m256d a1, a2, a3, m0, m1, m2;
    };

    /** rows: with varying, each section's coefficients per sample; otherwise unused. */
    VYR_AVX_FMA SkewedPairs (Section* const* s, Rows r) noexcept : sections (s), rows (r)
    {
        for (int p = 0; p < numPairs; ++p)
        {
            const Section& a = *s[2 * p];
            const Section& b = *s[2 * p + 1];
            c[p] = { pairOf (a.a1, b.a1), pairOf (a.a2, b.a2), pairOf (a.a3, b.a3),
                     pairOf (a.m0, b.m0), pairOf (a.m1, b.m1), pairOf (a.m2, b.m2) };
            s1[p] = pairOf (a.ic1eq, b.ic1eq);
            s2[p] = pairOf (a.ic2eq, b.ic2eq);
            y[p] = _mm256_setzero_pd();
        }

        if constexpr (withTail)
        {
            tail1 = _mm_load_pd (s[2 * numPairs]->ic1eq);
            tail2 = _mm_load_pd (s[2 * numPairs]->ic2eq);
        }
    }

    VYR_AVX_FMA void run (double* samples, int n) noexcept
    {
        runSkewed (*this, samples, n);
        storeStates();
    }

    /** run with per-sample coefficients (runSkewedFilling). */
    VYR_AVX_FMA void runFilling (double* samples, int n, StereoSectionChain::FillRows fill, void* context) noexcept
    {
        runSkewedFilling (*this, samples, n, fill, context);
        storeStates();
    }

    VYR_AVX_FMA void storeStates() noexcept
    {
        for (int p = 0; p < numPairs; ++p)
        {
            _mm_store_pd (sections[2 * p]->ic1eq, _mm256_castpd256_pd128 (s1[p]));
            _mm_store_pd (sections[2 * p]->ic2eq, _mm256_castpd256_pd128 (s2[p]));
            _mm_store_pd (sections[2 * p + 1]->ic1eq, _mm256_extractf128_pd (s1[p], 1));
            _mm_store_pd (sections[2 * p + 1]->ic2eq, _mm256_extractf128_pd (s2[p], 1));
        }

        if constexpr (withTail)
        {
            _mm_store_pd (sections[2 * numPairs]->ic1eq, tail1);
            _mm_store_pd (sections[2 * numPairs]->ic2eq, tail2);
        }
    }

    /** FusedSectionStep::step on four lanes with per-lane coefficients. */
    VYR_AVX_FMA static __m256d step (__m256d x, __m256d& v1, __m256d& v2, const Coefficients& k) noexcept
    {
        const __m256d two = _mm256_set1_pd (2.0);
        const __m256d e = _mm256_sub_pd (x, v2);
        const __m256d bp = _mm256_fmadd_pd (k.a1, v1, _mm256_mul_pd (k.a2, e));
        const __m256d lp = _mm256_fmadd_pd (k.a3, e, _mm256_fmadd_pd (k.a2, v1, v2));
        v1 = _mm256_fmsub_pd (two, bp, v1);
        v2 = _mm256_fmsub_pd (two, lp, v2);
        return bells ? _mm256_fmadd_pd (k.m1, bp, x) : _mm256_fmadd_pd (k.m2, lp, _mm256_fmadd_pd (k.m1, bp, _mm256_mul_pd (k.m0, x)));
    }

    /** The coefficients of pair p in iteration t of a block of n samples. */
    template <bool edge>
    VYR_AVX_FMA Coefficients coefficientsOf (int p, int t, int n) const noexcept
    {
        if constexpr (! varying)
        {
            return c[p];
        }
        else
        {
            // Lanes outside the block read the nearest sample; their results are not kept.
            const int first = edge ? std::clamp (t - 2 * p, 0, n - 1) : t - 2 * p;
            const int second = edge ? std::clamp (t - 2 * p - 1, 0, n - 1) : t - 2 * p - 1;
            const auto a = rows[2 * p]->at (first & ringMask);
            const auto b = rows[2 * p + 1]->at (second & ringMask);
            return { pairOf (a.a1, b.a1), pairOf (a.a2, b.a2), pairOf (a.a3, b.a3),
                     pairOf (a.m0, b.m0), pairOf (a.m1, b.m1), pairOf (a.m2, b.m2) };
        }
    }

    /** Iteration t: section j works on sample t - j. */
    template <bool edge>
    VYR_AVX_FMA void advance (int t, double* samples, int n) noexcept
    {
        const int last = t - skew; // the sample leaving the cascade

        // The tail reads the last pair's previous output, so it goes before the pairs.
        if constexpr (withTail)
        {
            if (! edge || last >= 0)
            {
                const __m128d in = _mm256_extractf128_pd (y[numPairs - 1], 1);
                __m128d out;
                if constexpr (varying)
                {
                    const auto k = rows[2 * numPairs]->at (last & ringMask);
                    out = FusedSectionStep::step (in, tail1, tail2, k.a1, k.a2, k.a3, k.m0, k.m1, k.m2);
                }
                else
                {
                    const Section& k = *sections[2 * numPairs];
                    out = FusedSectionStep::step (in, tail1, tail2, k.a1, k.a2, k.a3, k.m0, k.m1, k.m2);
                }
                _mm_store_pd (samples + 2 * last, out);
                if constexpr (leak)
                {
                    tail1 = _mm_mul_pd (tail1, _mm_set1_pd (StereoSectionChain::leakFactor));
                    tail2 = _mm_mul_pd (tail2, _mm_set1_pd (StereoSectionChain::leakFactor));
                }
            }
        }

        // Highest pair first: each reads its own and its predecessor's previous outputs.
        for (int p = numPairs - 1; p >= 0; --p)
        {
            __m256d in;
            if (p > 0)
                in = _mm256_permute2f128_pd (y[p - 1], y[p], 0x21);
            else
            {
                const __m128d x = ! edge || t < n ? _mm_load_pd (samples + 2 * t) : _mm_setzero_pd();
                in = _mm256_permute2f128_pd (_mm256_castpd128_pd256 (x), y[p], 0x20);
            }

            if constexpr (! edge)
            {
                y[p] = step (in, s1[p], s2[p], coefficientsOf<false> (p, t, n));
                if constexpr (leak)
                {
                    s1[p] = _mm256_mul_pd (s1[p], _mm256_set1_pd (StereoSectionChain::leakFactor));
                    s2[p] = _mm256_mul_pd (s2[p], _mm256_set1_pd (StereoSectionChain::leakFactor));
                }
            }
            else
            {
                __m256d v1 = s1[p], v2 = s2[p];
                y[p] = step (in, v1, v2, coefficientsOf<true> (p, t, n));
                if constexpr (leak)
                {
                    v1 = _mm256_mul_pd (v1, _mm256_set1_pd (StereoSectionChain::leakFactor));
                    v2 = _mm256_mul_pd (v2, _mm256_set1_pd (StereoSectionChain::leakFactor));
                }
                const int first = t - 2 * p, second = first - 1;
                const long long keepFirst = first >= 0 && first < n ? -1 : 0;
                const long long keepSecond = second >= 0 && second < n ? -1 : 0;
                const __m256d keep = _mm256_castsi256_pd (_mm256_set_epi64x (keepSecond, keepSecond, keepFirst, keepFirst));
                s1[p] = _mm256_blendv_pd (s1[p], v1, keep);
                s2[p] = _mm256_blendv_pd (s2[p], v2, keep);
            }
        }

        if constexpr (! withTail)
            if (! edge || last >= 0)
                _mm_store_pd (samples + 2 * last, _mm256_extractf128_pd (y[numPairs - 1], 1));
    }

    Section* const* sections;
    Rows rows;
    Coefficients c[numPairs];
    __m256d s1[numPairs], s2[numPairs];
    __m256d y[numPairs]; ///< the pairs' outputs of the last iteration
    __m128d tail1 = _mm_setzero_pd(), tail2 = _mm_setzero_pd();
};

//==============================================================================
/** Lanes 2 j, 2 j + 1: section j of a quad (left, right). */
VYR_AVX512 inline __m512d quadOf (const Section* const* s, double Section::*field) noexcept
{
    return _mm512_set_pd (s[3]->*field, s[3]->*field, s[2]->*field, s[2]->*field,
                          s[1]->*field, s[1]->*field, s[0]->*field, s[0]->*field);
}

VYR_AVX512 inline __m512d quadOf (const Section* const* s, double (Section::*state)[2]) noexcept
{
    return _mm512_set_pd ((s[3]->*state)[1], (s[3]->*state)[0], (s[2]->*state)[1], (s[2]->*state)[0],
                          (s[1]->*state)[1], (s[1]->*state)[0], (s[0]->*state)[1], (s[0]->*state)[0]);
}

/** Quads: four sections, both channels of each, in one AVX-512 register; a skewed pass as in
    SkewedPairs (with its shortcut for bells), but with each section two samples behind the one before, so that a section's input
    was computed two iterations earlier. With one sample, every iteration waits for the whole latency
    of the previous one's step (the register-crossing shift and the step's chain of multiply-adds); with
    two, consecutive iterations overlap. With half the instructions of the pairs and twice their
    registers, the states and both outputs stay in registers.

    With varying, each section takes its own sample's coefficients from its ring, filled half a ring
    ahead (as SkewedPairs::runFilling). Two quads assembling their coefficients section by section
    are then bound by that work rather than by the step's latency, and run a sample apart, which
    halves the iterations spent at the block's edges. With shared, every section reads the same ring
    (a bell cascade, whose sections share one gain table): a quad's four samples, a lag apart, lie
    within two aligned runs of eight entries, from which one two-source permute gathers each
    coefficient for the whole quad. */
template <int numQuads, bool bells, bool leak, bool varying = false, bool shared = false>
struct SkewedQuads
{
    using Rows = const StereoSectionChain::CoefficientRing* const*;

    static constexpr int numSections = 4 * numQuads;
    static constexpr int lag = varying && ! shared && numQuads > 1 ? 1 : 2; ///< samples between consecutive sections
    static constexpr int skew = lag * (numSections - 1);                   ///< input to output, in samples

    struct Coefficients
    {
        __m512d a1, a2, a3, m0, m1, m2;
    };

    /** rows: with varying, each section's coefficients per sample; otherwise unused. */
    VYR_AVX512 explicit SkewedQuads (Section* const* s, Rows r = nullptr) noexcept : sections (s), rows (r)
    {
        for (int q = 0; q < numQuads; ++q)
        {
            const Section* const* quad = s + 4 * q;
            if constexpr (! varying)
                c[q] = { quadOf (quad, &Section::a1), quadOf (quad, &Section::a2), quadOf (quad, &Section::a3),
                         quadOf (quad, &Section::m0), quadOf (quad, &Section::m1), quadOf (quad, &Section::m2) };
            s1[q] = quadOf (quad, &Section::ic1eq);
            s2[q] = quadOf (quad, &Section::ic2eq);
            y[q] = _mm512_setzero_pd();
            yBefore[q] = _mm512_setzero_pd();
        }
    }

    VYR_AVX512 void run (double* samples, int n) noexcept
    {
        runSkewed (*this, samples, n);
        storeStates();
    }

    /** run with per-sample coefficients (runSkewedFilling). */
    VYR_AVX512 void runFilling (double* samples, int n, StereoSectionChain::FillRows fill, void* context) noexcept
    {
        runSkewedFilling (*this, samples, n, fill, context);
        storeStates();
    }

    VYR_AVX512 void storeStates() noexcept
    {
        alignas (64) double v1[numSections * 2], v2[numSections * 2];
        for (int q = 0; q < numQuads; ++q)
        {
            _mm512_store_pd (v1 + 8 * q, s1[q]);
            _mm512_store_pd (v2 + 8 * q, s2[q]);
        }
        for (int j = 0; j < numSections; ++j)
            for (int c = 0; c < 2; ++c)
            {
                sections[j]->ic1eq[c] = v1[2 * j + c];
                sections[j]->ic2eq[c] = v2[2 * j + c];
            }
    }

    /** SkewedPairs' step on eight lanes. */
    VYR_AVX512 static __m512d step (__m512d x, __m512d& v1, __m512d& v2, const Coefficients& k) noexcept
    {
        const __m512d two = _mm512_set1_pd (2.0);
        const __m512d e = _mm512_sub_pd (x, v2);
        const __m512d bp = _mm512_fmadd_pd (k.a1, v1, _mm512_mul_pd (k.a2, e));
        const __m512d lp = _mm512_fmadd_pd (k.a3, e, _mm512_fmadd_pd (k.a2, v1, v2));
        v1 = _mm512_fmsub_pd (two, bp, v1);
        v2 = _mm512_fmsub_pd (two, lp, v2);
        return bells ? _mm512_fmadd_pd (k.m1, bp, x) : _mm512_fmadd_pd (k.m2, lp, _mm512_fmadd_pd (k.m1, bp, _mm512_mul_pd (k.m0, x)));
    }

    using Field = double (StereoSectionChain::CoefficientRing::*)[StereoSectionChain::ringLength];

    /** Lanes 2 j, 2 j + 1: field of ring[j] at index[j]. (No lambdas here: Clang compiles them
        without the enclosing function's target.) */
    VYR_AVX512 static __m512d quadOfEntries (Rows ring, const int* index, Field field) noexcept
    {
        const __m128d e0 = _mm_loaddup_pd ((ring[0]->*field) + index[0]), e1 = _mm_loaddup_pd ((ring[1]->*field) + index[1]);
        const __m128d e2 = _mm_loaddup_pd ((ring[2]->*field) + index[2]), e3 = _mm_loaddup_pd ((ring[3]->*field) + index[3]);
        const __m256d low = _mm256_insertf128_pd (_mm256_castpd128_pd256 (e0), e1, 1);
        const __m256d high = _mm256_insertf128_pd (_mm256_castpd128_pd256 (e2), e3, 1);
        return _mm512_mask_insertf64x4 (_mm512_castpd256_pd512 (low), simd::allLanes, _mm512_castpd256_pd512 (low), high, 1);
    }

    /** The entries index picks from field's aligned runs of eight at from and next. */
    VYR_AVX512 static __m512d pick (const double* field, int from, int next, __m512i index) noexcept
    {
        return _mm512_permutex2var_pd (_mm512_load_pd (field + from), index, _mm512_load_pd (field + next));
    }

    /** The coefficients of quad q in iteration t of a block of n samples. */
    template <bool edge>
    VYR_AVX512 Coefficients coefficientsOf (int q, int t, int n) const noexcept
    {
        if constexpr (! varying)
        {
            return c[q];
        }
        else if constexpr (shared && ! edge)
        {
            // The quad's samples t - lag (4 q + 3) .. t - lag 4 q: at most seven entries from `lowest`
            // on, within the aligned run of eight from `from` on and the one after it (wrapping round
            // the ring).
            const auto& ring = *rows[0];
            const int lowest = (t - lag * (4 * q + 3)) & ringMask;
            const int from = lowest & ~7, next = (from + 8) & ringMask;
            const __m512i index = _mm512_add_epi64 (_mm512_set1_epi64 (lowest & 7), _mm512_set_epi64 (0, 0, lag, lag, 2 * lag, 2 * lag, 3 * lag, 3 * lag));
            return { pick (ring.a1, from, next, index), pick (ring.a2, from, next, index), pick (ring.a3, from, next, index),
                     pick (ring.m0, from, next, index), pick (ring.m1, from, next, index), pick (ring.m2, from, next, index) };
        }
        else
        {
            // Lanes outside the block read the nearest sample; their results are not kept.
            int index[4];
            for (int j = 0; j < 4; ++j)
            {
                const int sample = t - lag * (4 * q + j);
                index[j] = (edge ? std::clamp (sample, 0, n - 1) : sample) & ringMask;
            }
            Rows ring = rows + 4 * q;
            using Ring = StereoSectionChain::CoefficientRing;
            return { quadOfEntries (ring, index, &Ring::a1), quadOfEntries (ring, index, &Ring::a2), quadOfEntries (ring, index, &Ring::a3),
                     quadOfEntries (ring, index, &Ring::m0), quadOfEntries (ring, index, &Ring::m1), quadOfEntries (ring, index, &Ring::m2) };
        }
    }

    /** Iteration t: section j works on sample t - lag j. */
    template <bool edge>
    VYR_AVX512 void advance (int t, double* samples, int n) noexcept
    {
        // Highest quad first: each takes its predecessor's last section and its own first three, all
        // of the iteration `lag` before. Unrolled, so that the registers stay registers.
        const __m512d* const source = lag == 1 ? y : yBefore;
#pragma GCC unroll 4
        for (int q = numQuads - 1; q >= 0; --q)
        {
            __m512d before;
            if (q > 0)
                before = source[q - 1];
            else
            {
                const __m128d x = ! edge || t < n ? _mm_load_pd (samples + 2 * t) : _mm_setzero_pd();
                before = _mm512_castps_pd (_mm512_insertf32x4 (_mm512_setzero_ps(), _mm_castpd_ps (x), 3));
            }
            const __m512d in = _mm512_castsi512_pd (_mm512_mask_alignr_epi64 (_mm512_castpd_si512 (before), simd::allLanes, _mm512_castpd_si512 (source[q]),
                                                                              _mm512_castpd_si512 (before), 6));
            if constexpr (lag == 2)
                yBefore[q] = y[q];

            if constexpr (! edge)
            {
                y[q] = step (in, s1[q], s2[q], coefficientsOf<false> (q, t, n));
                if constexpr (leak)
                {
                    s1[q] = _mm512_mul_pd (s1[q], _mm512_set1_pd (StereoSectionChain::leakFactor));
                    s2[q] = _mm512_mul_pd (s2[q], _mm512_set1_pd (StereoSectionChain::leakFactor));
                }
            }
            else
            {
                __m512d v1 = s1[q], v2 = s2[q];
                y[q] = step (in, v1, v2, coefficientsOf<true> (q, t, n));
                if constexpr (leak)
                {
                    v1 = _mm512_mul_pd (v1, _mm512_set1_pd (StereoSectionChain::leakFactor));
                    v2 = _mm512_mul_pd (v2, _mm512_set1_pd (StereoSectionChain::leakFactor));
                }
                // Sections outside the block keep their states.
                __mmask8 keep = 0;
                for (int j = 0; j < 4; ++j)
                    if (const int sample = t - lag * (4 * q + j); sample >= 0 && sample < n)
                        keep = (__mmask8) (keep | (3u << (2 * j)));
                s1[q] = _mm512_mask_mov_pd (s1[q], keep, v1);
                s2[q] = _mm512_mask_mov_pd (s2[q], keep, v2);
            }
        }

        if (const int last = t - skew; ! edge || last >= 0)
        {
            const __m128d out = _mm_castps_pd (_mm512_mask_extractf32x4_ps (_mm_setzero_ps(), 0xf, _mm512_castpd_ps (y[numQuads - 1]), 3));
            _mm_store_pd (samples + 2 * last, out);
        }
    }

    Section* const* sections;
    Rows rows;
    Coefficients c[numQuads]; ///< without varying
    __m512d s1[numQuads], s2[numQuads];
    __m512d y[numQuads];       ///< the quads' outputs of the last iteration
    __m512d yBefore[numQuads]; ///< and of the one before
};

template <int numQuads>
VYR_AVX512 void runVaryingQuads (Section* const* s, const StereoSectionChain::CoefficientRing* const* rows, double* samples, int n,
                                 StereoSectionChain::FillRows fill, void* context) noexcept
{
    if (std::all_of (rows, rows + 4 * numQuads, [first = rows[0]] (const auto* r) { return r == first; }))
        SkewedQuads<numQuads, false, false, true, true> (s, rows).runFilling (samples, n, fill, context);
    else
        SkewedQuads<numQuads, false, false, true> (s, rows).runFilling (samples, n, fill, context);
}

template <int numQuads, bool leak>
VYR_AVX512 void runQuads (Section* const* s, double* samples, int n) noexcept
{
    if (! leak && allBells (s, 4 * numQuads))
        SkewedQuads<numQuads, true, false> (s).run (samples, n);
    else
        SkewedQuads<numQuads, false, leak> (s).run (samples, n);
}

template <bool leak>
VYR_AVX512 void runAvx512 (Section* const* s, int numQuads, double* samples, int n) noexcept
{
    switch (numQuads)
    {
        case 1: runQuads<1, leak> (s, samples, n); break;
        case 2: runQuads<2, leak> (s, samples, n); break;
        case 3: runQuads<3, leak> (s, samples, n); break;
        default: runQuads<4, leak> (s, samples, n); break;
    }
}

template <int numPairs, bool withTail, bool leak>
VYR_AVX_FMA void runPairs (Section* const* s, double* samples, int n) noexcept
{
    if (! leak && allBells (s, 2 * numPairs))
    {
        SkewedPairs<numPairs, withTail, false, false, true> pairs (s, nullptr);
        pairs.run (samples, n);
        return;
    }

    SkewedPairs<numPairs, withTail, leak, false> pairs (s, nullptr);
    pairs.run (samples, n);
}

template <int numPairs, bool withTail>
VYR_AVX_FMA void runVaryingPairs (Section* const* s, const StereoSectionChain::CoefficientRing* const* rows, double* samples, int n,
                              StereoSectionChain::FillRows fill, void* context) noexcept
{
    SkewedPairs<numPairs, withTail, false, true> pairs (s, rows);
    pairs.runFilling (samples, n, fill, context);
}

/** The SSE2 form of runVaryingPairs: sample-major, both channels of a section in one register, on
    Step's kernel step. */
template <int numSections, typename Step>
__attribute__ ((always_inline)) inline void runVaryingSectionsWith (Section* const* s, const StereoSectionChain::CoefficientRing* const* rows,
                                                                     double* samples, int n, StereoSectionChain::FillRows fill,
                                                                     void* context) noexcept
{
    __m128d s1[numSections], s2[numSections];
    for (int j = 0; j < numSections; ++j)
    {
        s1[j] = _mm_load_pd (s[j]->ic1eq);
        s2[j] = _mm_load_pd (s[j]->ic2eq);
    }

    for (int start = 0; start < n; start += halfRing)
    {
        const int end = std::min (start + halfRing, n);
        fill (context, start, end - start);

        for (int i = start; i < end; ++i)
        {
            __m128d x = _mm_load_pd (samples + 2 * i);
            for (int j = 0; j < numSections; ++j)
            {
                const auto c = rows[j]->at (i & ringMask);
                x = Step::step (x, s1[j], s2[j], c.a1, c.a2, c.a3, c.m0, c.m1, c.m2);
            }
            _mm_store_pd (samples + 2 * i, x);
        }
    }

    for (int j = 0; j < numSections; ++j)
    {
        _mm_store_pd (s[j]->ic1eq, s1[j]);
        _mm_store_pd (s[j]->ic2eq, s2[j]);
    }
}

template <int numSections>
void runVaryingSections (Section* const* s, const StereoSectionChain::CoefficientRing* const* rows, double* samples, int n,
                         StereoSectionChain::FillRows fill, void* context) noexcept
{
    runVaryingSectionsWith<numSections, PlainSectionStep> (s, rows, samples, n, fill, context);
}

/** runVaryingSections with the multiply-adds fused: a single section on a processor with FMA. */
VYR_FMA void runFusedVaryingSection (Section* const* s, const StereoSectionChain::CoefficientRing* const* rows, double* samples, int n,
                                     StereoSectionChain::FillRows fill, void* context) noexcept
{
    runVaryingSectionsWith<1, FusedSectionStep> (s, rows, samples, n, fill, context);
}

template <bool leak>
VYR_AVX_FMA void runAvx (Section* const* s, int numSections, double* samples, int n) noexcept
{
    switch (numSections)
    {
        case 2: runPairs<1, false, leak> (s, samples, n); break;
        case 3: runPairs<1, true, leak> (s, samples, n); break;
        case 4: runPairs<2, false, leak> (s, samples, n); break;
        case 5: runPairs<2, true, leak> (s, samples, n); break;
        case 6: runPairs<3, false, leak> (s, samples, n); break;
        case 7: runPairs<3, true, leak> (s, samples, n); break;
        case 8: runPairs<4, false, leak> (s, samples, n); break;
        default: runFusedSections<1, leak> (s, samples, n); break;
    }
}

/** runVarying on a chunk. */
void runVaryingChunk (Section* const* s, const StereoSectionChain::CoefficientRing* const* rows, int numSections, double* samples, int n,
                      StereoSectionChain::FillRows fill, void* context) noexcept
{
    if (simd::hasAvx512 && (numSections == 4 || numSections == 8))
    {
        numSections == 4 ? runVaryingQuads<1> (s, rows, samples, n, fill, context) : runVaryingQuads<2> (s, rows, samples, n, fill, context);
        return;
    }

    if (simd::hasAvxFma)
    {
        switch (numSections)
        {
            case 1: runFusedVaryingSection (s, rows, samples, n, fill, context); return;
            case 2: runVaryingPairs<1, false> (s, rows, samples, n, fill, context); return;
            case 3: runVaryingPairs<1, true> (s, rows, samples, n, fill, context); return;
            case 4: runVaryingPairs<2, false> (s, rows, samples, n, fill, context); return;
            case 5: runVaryingPairs<2, true> (s, rows, samples, n, fill, context); return;
            case 6: runVaryingPairs<3, false> (s, rows, samples, n, fill, context); return;
            case 7: runVaryingPairs<3, true> (s, rows, samples, n, fill, context); return;
            case 8: runVaryingPairs<4, false> (s, rows, samples, n, fill, context); return;
            default: break;
        }
    }

    switch (numSections)
    {
        case 1: runVaryingSections<1> (s, rows, samples, n, fill, context); break;
        case 2: runVaryingSections<2> (s, rows, samples, n, fill, context); break;
        case 3: runVaryingSections<3> (s, rows, samples, n, fill, context); break;
        case 4: runVaryingSections<4> (s, rows, samples, n, fill, context); break;
        case 5: runVaryingSections<5> (s, rows, samples, n, fill, context); break;
        case 6: runVaryingSections<6> (s, rows, samples, n, fill, context); break;
        case 7: runVaryingSections<7> (s, rows, samples, n, fill, context); break;
        default: runVaryingSections<8> (s, rows, samples, n, fill, context); break;
    }
}

/** run on a chunk: passes of as many sections as the processor's kernels hold in registers. */
void runChunk (Section* const* s, int numSections, bool leak, double* samples, int n) noexcept
{
    for (int first = 0; first < numSections;)
    {
        const int remaining = numSections - first;
        int m = std::min (sectionsPerPass, remaining);

        // Whole quads go to AVX-512 where there is one.
        if (simd::hasAvx512 && remaining >= 4)
        {
            m = 4 * std::min (quadsPerPass, remaining / 4);
            leak ? runAvx512<true> (s + first, m / 4, samples, n) : runAvx512<false> (s + first, m / 4, samples, n);
        }
        else if (simd::hasAvxFma)
            leak ? runAvx<true> (s + first, m, samples, n) : runAvx<false> (s + first, m, samples, n);
        else
            leak ? runSse<true> (s + first, m, samples, n) : runSse<false> (s + first, m, samples, n);

        first += m;
    }
}
} // namespace

//==============================================================================
void StereoSectionChain::add (Section& section) noexcept
{
    assert (count < capacity);
    if (count < capacity)
        sections[count++] = &section;
}

void StereoSectionChain::process (float* left, float* right, int n) noexcept
{
    run (sections, count, false, left, right, n);
    count = 0;
}

void StereoSectionChain::runVarying (Section* const* s, const CoefficientRing* const* rows, int numSections, float* left,
                                     float* right, int n, FillRows fill, void* context) noexcept
{
    assert (numSections >= 1 && numSections <= sectionsPerPass);
    inDoubleChunks (left, right, n, [&] (double* samples, int start, int count) {
        ChunkFill chunk { fill, context, start };
        runVaryingChunk (s, rows, numSections, samples, count, &ChunkFill::rows, &chunk);
    });
}

void StereoSectionChain::run (Section* const* s, int numSections, bool leak, float* left, float* right, int n) noexcept
{
    if (numSections > 0)
        inDoubleChunks (left, right, n, [&] (double* samples, int, int count) { runChunk (s, numSections, leak, samples, count); });
}
