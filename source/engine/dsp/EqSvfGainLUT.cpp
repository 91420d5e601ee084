#include "EqSvfGainLUT.h"

#include "core/EqSetting.h"
#include "EqCalculationUtility.h"
#include "SimdTargets.h"
#include "StateVariableFilter.h"
#include "StateVariableFilterMultiChannelQuarl.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace
{

/** The rows a lookup reads at row position pos (2 (gain - lowest) dB) in a table of count > 0 rows:
    one at the ends (a position that is not a number lands on row 0), else two to interpolate. */
struct RowPair
{
    size_t first, second;
};

RowPair rowsAt (double pos, int count) noexcept
{
    if (pos >= (double) (count - 1) && count > 1)
        return { (size_t) (count - 1), (size_t) (count - 1) };
    if (pos > 0.0 && count > 1)
        return { (size_t) pos, (size_t) pos + 1 };
    return { 0, 0 };
}

/** The row position of a gain in dB, clamped to +-36 dB (a gain that is not a number stays one). */
double positionOf (float gainDb, double minGainDb) noexcept
{
    const float x = std::max (std::min (gainDb, EqSetting::MaximalDbGain), -EqSetting::MaximalDbGain);
    return 2.0 * ((double) x - minGainDb);
}

using simd::allLanes;
using simd::firstLanes;

/** lookup's rows for eight positions, relative to row base: first and second as rowsAt gives them,
    and whether the position lies between them. */
struct LaneRows
{
    __m512i first, second;
    __mmask8 between;
};

VYR_AVX512 inline LaneRows laneRowsAt (__m512d pos, int count, long long base) noexcept
{
    const __m512i lastRow = _mm512_set1_epi64 (count - 1 - base);
    const __mmask8 top = count > 1 ? _mm512_cmp_pd_mask (pos, _mm512_set1_pd ((double) (count - 1)), _CMP_GE_OQ) : 0;
    const auto between = (__mmask8) (count > 1 ? _mm512_cmp_pd_mask (pos, _mm512_setzero_pd(), _CMP_GT_OQ) & ~top : 0);

    // Truncated as rowsAt's cast; only used where the position lies between two rows, below count.
    const __m512i whole = _mm512_mask_cvtepi32_epi64 (lastRow, allLanes, _mm512_mask_cvttpd_epi32 (_mm256_setzero_si256(), allLanes, pos));
    const __m512i first = _mm512_mask_mov_epi64 (_mm512_mask_mov_epi64 (_mm512_set1_epi64 (-base), top, lastRow), between,
                                                 _mm512_sub_epi64 (whole, _mm512_set1_epi64 (base)));
    return { first, _mm512_mask_add_epi64 (first, between, first, _mm512_set1_epi64 (1)), between };
}

/** lookup's positions for n <= GainTableBlock::maxLength gains, and the lowest and highest row
    lookup reads at them. */
VYR_AVX512 void positionsOf (const float* gainsDb, int n, double minGainDb, int count, double* pos, size_t& lowest, size_t& highest) noexcept
{
    float gains[GainTableBlock::maxLength] = {}; // whole steps of eight
    std::copy (gainsDb, gainsDb + n, gains);

    const __m256 limit = _mm256_set1_ps (EqSetting::MaximalDbGain);
    __m512i low = _mm512_set1_epi64 (count), high = _mm512_setzero_si512();
    for (int i = 0; i < n; i += 8)
    {
        const __mmask8 valid = firstLanes (n - i);
        // std::max (std::min (gain, limit), -limit): a gain that is not a number stays one.
        const __m256 x = _mm256_max_ps (_mm256_sub_ps (_mm256_setzero_ps(), limit), _mm256_min_ps (limit, _mm256_loadu_ps (gains + i)));
        const __m512d p = _mm512_mul_pd (_mm512_set1_pd (2.0), _mm512_sub_pd (_mm512_mask_cvtps_pd (_mm512_setzero_pd(), allLanes, x),
                                                                            _mm512_set1_pd (minGainDb)));
        _mm512_mask_storeu_pd (pos + i, valid, p);

        const LaneRows rows = laneRowsAt (p, count, 0);
        low = _mm512_mask_min_epi64 (low, valid, low, rows.first);
        high = _mm512_mask_max_epi64 (high, valid, high, rows.second);
    }
    alignas (64) long long lows[8], highs[8];
    _mm512_store_epi64 (lows, low);
    _mm512_store_epi64 (highs, high);
    lowest = (size_t) *std::min_element (lows, lows + 8);
    highest = (size_t) *std::max_element (highs, highs + 8);
}

/** Where lookup reads n positions whose rows all lie in first .. first + 7, eight positions per step:
    the two rows relative to first, whether the position lies between them, and its fraction. */
VYR_AVX512 void rowReadsOf (const double* pos, int n, int count, size_t first, long long* firstRow, long long* secondRow, double* fraction,
                            unsigned char* between) noexcept
{
    for (int i = 0; i < n; i += 8)
    {
        const __mmask8 valid = firstLanes (n - i);
        const __m512d p = _mm512_maskz_loadu_pd (valid, pos + i);
        const LaneRows r = laneRowsAt (p, count, (long long) first);
        _mm512_mask_storeu_epi64 (firstRow + i, valid, r.first);
        _mm512_mask_storeu_epi64 (secondRow + i, valid, r.second);
        _mm512_mask_storeu_pd (fraction + i, valid, _mm512_sub_pd (p, _mm512_mask_cvtepi32_pd (p, allLanes, _mm512_mask_cvttpd_epi32 (_mm256_setzero_si256(), allLanes, p))));
        between[i / 8] = r.between;
    }
}

/** lookup's reading of n rows whose reads rowReadsOf worked out, eight positions per step: the eight
    rows from first on held in registers and each lane picking its own, interpolated with lookup's
    operations in lookup's order. The rows read are designed. */
VYR_AVX512 void readRows (const double* const* columns, size_t first, int count, const long long* firstRow, const long long* secondRow,
                          const double* fraction, const unsigned char* between, GainTableBlock& out, int n) noexcept
{
    const __mmask8 held = firstLanes (count - (int) first);
    __m512d fields[5];
    for (int f = 0; f < 5; ++f)
        fields[f] = _mm512_maskz_loadu_pd (held, columns[f] + first);

    double* const to[] = { out.g, out.k, out.m0, out.m1, out.m2 };
    for (int i = 0; i < n; i += 8)
    {
        const __mmask8 valid = firstLanes (n - i);
        const __m512i lower = _mm512_maskz_loadu_epi64 (valid, firstRow + i);
        const __m512i upper = _mm512_maskz_loadu_epi64 (valid, secondRow + i);
        const __m512d t = _mm512_maskz_loadu_pd (valid, fraction + i);
        const auto inBetween = (__mmask8) between[i / 8];

        for (int f = 0; f < 5; ++f)
        {
            const __m512d r0 = _mm512_mask_permutexvar_pd (fields[f], allLanes, lower, fields[f]);
            const __m512d r1 = _mm512_mask_permutexvar_pd (fields[f], allLanes, upper, fields[f]);
            _mm512_mask_storeu_pd (to[f] + i, valid, _mm512_mask_add_pd (r0, inBetween, r0, _mm512_mul_pd (t, _mm512_sub_pd (r1, r0))));
        }
    }
}
} // namespace

template <typename Kernel>
EqSvfGainLUT<Kernel>::EqSvfGainLUT (int rows)
    : capacity ((size_t) std::clamp (rows, 1, maxRows)), columns (5 * capacity)
{
}

template <typename Kernel>
GainTableEntry EqSvfGainLUT<Kernel>::row (size_t i) const noexcept
{
    const double* c = columns.data() + i;
    return { c[0], c[capacity], c[2 * capacity], c[3 * capacity], c[4 * capacity] };
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::setSampleRate (float sampleRate)
{
    // The band filter passes its rate before every build; a design for an unchanged rate would
    // only repeat the kernel's last one (the rows design themselves).
    if (sampleRate == kernel.sampleRate)
    {
        clear();
        return;
    }

    kernel.sampleRate = sampleRate;
    kernel.invSampleRate = 1.0f / sampleRate;
    kernel.update (kernel.frequency, kernel.q, kernel.type);
    clear();
    count = 0; // rows of another rate
}

template <typename Kernel>
int EqSvfGainLUT<Kernel>::prepareRows (double lo, double hi) noexcept
{
    // The limit keeps every row inside the band-gain bound and the row count inside the storage,
    // whatever gain scale the caller applied.
    constexpr double limit = (double) EqSetting::MaximalDbGain;
    lo = std::clamp (lo, -limit, limit);
    hi = std::clamp (hi, -limit, limit);
    minGainDb = lo;
    maxGainDb = hi;
    count = hi >= lo ? std::min ((int) std::ceil (2.0 * (hi - lo)) + 1, (int) capacity) : 0;
    current = true;
    designedFirst = 1;
    designedLast = 0;
    return count;
}

template <typename Kernel>
bool EqSvfGainLUT<Kernel>::keepRows (double lo, double hi) noexcept
{
    constexpr double limit = (double) EqSetting::MaximalDbGain;
    if (count == 0 || ! (std::clamp (lo, -limit, limit) >= minGainDb && std::clamp (hi, -limit, limit) <= maxGainDb))
        return false;

    current = true;
    return true;
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::designTogetherWith (EqSvfGainLUT& other) noexcept
{
    designer = other.designer;
    nextInGroup = other.nextInGroup;
    other.nextInGroup = this;

    if (other.piecePositions == nullptr)
    {
        other.groupPositions = std::make_unique<PiecePositions>();
        other.piecePositions = other.groupPositions.get();
    }
    piecePositions = other.piecePositions;
}

template <typename Kernel>
bool EqSvfGainLUT<Kernel>::holdsRowsLike (const EqSvfGainLUT& other) const noexcept
{
    return count > 0 && count == other.count && minGainDb == other.minGainDb && designedFirst == other.designedFirst
           && designedLast == other.designedLast;
}

template <typename Kernel>
typename EqSvfGainLUT<Kernel>::SectionGain EqSvfGainLUT<Kernel>::SectionGain::of (float db) noexcept
{
    const float amplitude = fastPow2 (0.0830466151f * db);
    return { db, amplitude, fastPow2 (0.5f * fastLog2 (amplitude)) };
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::storeRow (int i, const SectionGain& gain, float frequency, float q, FLT_TYPE shape) noexcept
{
    // The group's kernel designs what this table's own would, as long as it runs at the same rate.
    Kernel& k = designer->sampleRate == kernel.sampleRate ? *designer : kernel;
    k.amplitude = gain.amplitude;
    k.amplitudeRoot = gain.amplitudeRoot;
    k.gainDb = gain.db;
    k.update (frequency, q, shape);
    const auto r = (size_t) i;
    double* c = columns.data() + r;
    c[0] = (double) k.g;
    c[capacity] = (double) k.k;
    c[2 * capacity] = k.m0;
    c[3 * capacity] = k.m1;
    c[4 * capacity] = k.m2;

    if (designedFirst > designedLast)
        designedFirst = designedLast = r;
    else if (r + 1 == designedFirst)
        designedFirst = r;
    else if (r == designedLast + 1)
        designedLast = r;
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::designRows (size_t first, size_t last) noexcept
{
    if (designedFirst > designedLast)
    {
        for (size_t r = first; r <= last; ++r)
            designRow ((int) r);
        return;
    }

    // Outward from the designed run, so that it stays one run (rows in a gap between are designed too).
    while (first < designedFirst)
        designRow ((int) designedFirst - 1);
    while (last > designedLast)
        designRow ((int) designedLast + 1);
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::designRow (int i) noexcept
{
    const SectionGain gain = SectionGain::of ((float) (minGainDb + 0.5 * i));
    for (auto* t = nextInGroup; t != this; t = t->nextInGroup)
        if (t->holdsRowsLike (*this))
            t->storeRow (i, gain, t->rowFrequency, t->rowQ, t->rowShape);
    storeRow (i, gain, rowFrequency, rowQ, rowShape);
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::buildTable (float frequency, float q, FLT_TYPE shape, float lo, float hi) noexcept
{
    if (count > 0 && frequency == rowFrequency && q == rowQ && shape == rowShape)
    {
        if (keepRows ((double) lo, (double) hi))
            return;
        lo = std::min (lo, (float) minGainDb);
        hi = std::max (hi, (float) maxGainDb);
    }
    prepareRows ((double) lo, (double) hi);
    rowFrequency = frequency;
    rowQ = q;
    rowShape = shape;
}

template <typename Kernel>
GainTableEntry EqSvfGainLUT<Kernel>::sample (float gainDb, float offsetDb) noexcept
{
    return lookup (gainDb + offsetDb);
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::sampleBlock (float gainDb, const float* offsetsDb, float offsetScale, GainTableBlock& out, int n) noexcept
{
    float gains[GainTableBlock::maxLength];
    for (int i = 0; i < n; ++i)
        gains[i] = gainDb + offsetsDb[i] * offsetScale;
    lookupBlock (gains, out, n);
}

template <typename Kernel>
GainTableEntry EqSvfGainLUT<Kernel>::lookup (float gainDb) noexcept
{
    const double pos = positionOf (gainDb, minGainDb);

    if (count == 0) // no build (a range that was not a number): nothing to design
        return row (0);

    const auto [i, j] = rowsAt (pos, count);
    if (i < designedFirst || j > designedLast)
        designRows (i, j);
    if (i == j)
        return row (i);

    const double t = pos - (double) i;
    const GainTableEntry r0 = row (i);
    const GainTableEntry r1 = row (j);
    return { r0.g + t * (r1.g - r0.g), r0.k + t * (r1.k - r0.k), r0.m0 + t * (r1.m0 - r0.m0),
             r0.m1 + t * (r1.m1 - r0.m1), r0.m2 + t * (r1.m2 - r0.m2) };
}

template <typename Kernel>
const typename EqSvfGainLUT<Kernel>::PiecePositions& EqSvfGainLUT<Kernel>::positionsFor (const float* gainsDb, int n, PiecePositions& local) noexcept
{
    // The positions follow from the gains, the first row's gain and the row count alone.
    PiecePositions& p = piecePositions != nullptr ? *piecePositions : local;
    if (&p != &local && p.n == n && p.count == count && p.minGainDb == minGainDb
        && std::memcmp (p.gainsDb, gainsDb, (size_t) n * sizeof (float)) == 0)
        return p;

    std::copy (gainsDb, gainsDb + n, p.gainsDb);
    p.n = n;
    p.count = count;
    p.minGainDb = minGainDb;
    positionsOf (gainsDb, n, minGainDb, count, p.pos, p.lowest, p.highest);
    if (p.highest - p.lowest < 8)
        rowReadsOf (p.pos, n, count, p.lowest, p.firstRow, p.secondRow, p.fraction, p.between);
    return p;
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::lookupBlock (const float* gainsDb, GainTableBlock& out, int n) noexcept
{
    assert (n <= GainTableBlock::maxLength);
    if (n <= 0)
        return;

    // Eight gains are the kernel's step; fewer are looked up one by one.
    if (count > 0 && n >= 8 && simd::hasAvx512)
    {
        PiecePositions local;
        const PiecePositions& p = positionsFor (gainsDb, n, local);
        const size_t lowest = p.lowest, highest = p.highest;

        // A row's design depends only on the build, so designing the piece's rows at once gives the
        // rows that lookup after lookup would design.
        if (lowest < designedFirst || highest > designedLast)
            designRows (lowest, highest);

        // A dynamic gain moves a few rows in a piece at most; a jump reads row by row.
        if (highest - lowest < 8)
        {
            const double* fields[] = { columns.data(), columns.data() + capacity, columns.data() + 2 * capacity,
                                       columns.data() + 3 * capacity, columns.data() + 4 * capacity };
            readRows (fields, lowest, count, p.firstRow, p.secondRow, p.fraction, p.between, out, n);
            return;
        }
    }

    for (int i = 0; i < n; ++i)
        out.set (i, lookup (gainsDb[i]));
}

template class EqSvfGainLUT<StateVariableFilter>;
template class EqSvfGainLUT<StateVariableFilterMultiChannelQuarl<2>>;
