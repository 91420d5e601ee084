#include "EqSvfGainLUT.h"

#include "core/EqSetting.h"
#include "EqCalculationUtility.h"
#include "StateVariableFilter.h"
#include "StateVariableFilterMultiChannelQuarl.h"

#include <algorithm>
#include <cmath>
#include <limits>

template <typename Kernel>
EqSvfGainLUT<Kernel>::EqSvfGainLUT()
    : entries ((size_t) maxRows), rowBuild ((size_t) maxRows, 0)
{
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::setSampleRate (float sampleRate)
{
    kernel.sampleRate = sampleRate;
    kernel.invSampleRate = 1.0f / sampleRate;
    kernel.update (kernel.frequency, kernel.q, kernel.type);
    clear();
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
    count = hi >= lo ? std::min ((int) std::ceil (2.0 * (hi - lo)) + 1, maxRows) : 0;

    // A new build number leaves every row undesigned; when the numbers wrap, old marks are wiped.
    if (++build == 0)
    {
        std::fill (rowBuild.begin(), rowBuild.end(), 0u);
        build = 1;
    }
    return count;
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::storeRow (int i, float sectionGainDb, float frequency, float q, FLT_TYPE shape) noexcept
{
    kernel.amplitude = fastPow2 (0.0830466151f * sectionGainDb);
    kernel.amplitudeRoot = fastPow2 (0.5f * fastLog2 (kernel.amplitude));
    kernel.gainDb = sectionGainDb;
    kernel.update (frequency, q, shape);
    entries[(size_t) i] = { (double) kernel.g, (double) kernel.k, kernel.m0, kernel.m1, kernel.m2 };
    rowBuild[(size_t) i] = build;
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::designRow (int i) noexcept
{
    storeRow (i, (float) (minGainDb + 0.5 * i), rowFrequency, rowQ, rowShape);
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::buildTable (float frequency, float q, FLT_TYPE shape, float lo, float hi) noexcept
{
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
void EqSvfGainLUT<Kernel>::sampleBlock (float gainDb, const float* offsetsDb, float offsetScale, GainTableEntry* out, int n) noexcept
{
    float gains[lookupChunk];
    for (int start = 0; start < n; start += lookupChunk)
    {
        const int m = std::min (lookupChunk, n - start);
        for (int i = 0; i < m; ++i)
            gains[i] = gainDb + offsetsDb[start + i] * offsetScale;
        lookupBlock (gains, out + start, m);
    }
}

template <typename Kernel>
GainTableEntry EqSvfGainLUT<Kernel>::lookup (float gainDb) noexcept
{
    return interpolate<true> (gainDb);
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::lookupBlock (const float* gainsDb, GainTableEntry* out, int n) noexcept
{
    if (count > 0 && n > 0)
    {
        // The rows a lookup reads rise with its gain (a NaN reads row 0): the rows from the lowest
        // gain's to the highest gain's are all the piece can read, so they are designed up front
        // and the lookups need no check.
        float lowest = std::numeric_limits<float>::infinity(), highest = -lowest;
        bool notANumber = false;
        for (int i = 0; i < n; ++i)
        {
            const float g = gainsDb[i];
            notANumber = notANumber || std::isnan (g);
            lowest = g < lowest ? g : lowest;
            highest = g > highest ? g : highest;
        }

        const size_t first = notANumber || ! (lowest <= highest) ? 0 : rowsRead (lowest).first;
        const size_t last = lowest <= highest ? rowsRead (highest).second : 0;
        for (size_t r = first; r <= last; ++r)
            row (r);
    }

    for (int i = 0; i < n; ++i)
        out[i] = interpolate<false> (gainsDb[i]);
}

template <typename Kernel>
double EqSvfGainLUT<Kernel>::positionOf (float gainDb) const noexcept
{
    const float x = std::max (std::min (gainDb, EqSetting::MaximalDbGain), -EqSetting::MaximalDbGain);
    return 2.0 * ((double) x - minGainDb);
}

template <typename Kernel>
std::pair<size_t, size_t> EqSvfGainLUT<Kernel>::rowsRead (float gainDb) const noexcept
{
    const double pos = positionOf (gainDb);
    if (! (pos > 0.0) || count == 1)
        return { 0, 0 };
    if (pos >= (double) (count - 1))
        return { (size_t) (count - 1), (size_t) (count - 1) };
    return { (size_t) pos, (size_t) pos + 1 };
}

template <typename Kernel>
template <bool designMissingRows>
GainTableEntry EqSvfGainLUT<Kernel>::interpolate (float gainDb) noexcept
{
    const auto at = [this] (size_t i) -> const GainTableEntry& { return designMissingRows ? row (i) : entries[i]; };
    const double pos = positionOf (gainDb);

    if (count == 0) // no build (a range that was not a number): nothing to design
        return entries[0];
    if (! (pos > 0.0) || count == 1) // NaN lands on row 0 too
        return at (0);
    if (pos >= (double) (count - 1))
        return at ((size_t) (count - 1));

    const auto i = (size_t) pos;
    const double t = pos - (double) i;
    const auto& r0 = at (i);
    const auto& r1 = at (i + 1);
    return { r0.g + t * (r1.g - r0.g), r0.k + t * (r1.k - r0.k), r0.m0 + t * (r1.m0 - r0.m0),
             r0.m1 + t * (r1.m1 - r0.m1), r0.m2 + t * (r1.m2 - r0.m2) };
}

template class EqSvfGainLUT<StateVariableFilter>;
template class EqSvfGainLUT<StateVariableFilterMultiChannelQuarl<2>>;
