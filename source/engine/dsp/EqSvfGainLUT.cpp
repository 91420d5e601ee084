#include "EqSvfGainLUT.h"

#include "core/EqSetting.h"
#include "EqCalculationUtility.h"
#include "StateVariableFilter.h"
#include "StateVariableFilterMultiChannelQuarl.h"

#include <algorithm>
#include <cmath>

template <typename Kernel>
EqSvfGainLUT<Kernel>::EqSvfGainLUT()
    : entries ((size_t) maxRows)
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
    designedFirst = 1;
    designedLast = 0;
    return count;
}

template <typename Kernel>
void EqSvfGainLUT<Kernel>::storeRow (int i, float sectionGainDb, float frequency, float q, FLT_TYPE shape) noexcept
{
    kernel.amplitude = fastPow2 (0.0830466151f * sectionGainDb);
    kernel.amplitudeRoot = fastPow2 (0.5f * fastLog2 (kernel.amplitude));
    kernel.gainDb = sectionGainDb;
    kernel.update (frequency, q, shape);
    const auto r = (size_t) i;
    entries[r] = { (double) kernel.g, (double) kernel.k, kernel.m0, kernel.m1, kernel.m2 };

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
    for (int i = 0; i < n; ++i)
        out[i] = lookup (gainDb + offsetsDb[i] * offsetScale);
}

template <typename Kernel>
GainTableEntry EqSvfGainLUT<Kernel>::lookup (float gainDb) noexcept
{
    const float x = std::max (std::min (gainDb, EqSetting::MaximalDbGain), -EqSetting::MaximalDbGain);
    const double pos = 2.0 * ((double) x - minGainDb);

    if (count == 0) // no build (a range that was not a number): nothing to design
        return entries[0];

    size_t i = 0, j = 0; // the rows read: one at the ends (NaN lands on row 0 too), else two
    if (pos >= (double) (count - 1) && count > 1)
        i = j = (size_t) (count - 1);
    else if (pos > 0.0 && count > 1)
    {
        i = (size_t) pos;
        j = i + 1;
    }

    if (i < designedFirst || j > designedLast)
        designRows (i, j);
    if (i == j)
        return entries[i];

    const double t = pos - (double) i;
    const auto& r0 = entries[i];
    const auto& r1 = entries[j];
    return { r0.g + t * (r1.g - r0.g), r0.k + t * (r1.k - r0.k), r0.m0 + t * (r1.m0 - r0.m0),
             r0.m1 + t * (r1.m1 - r0.m1), r0.m2 + t * (r1.m2 - r0.m2) };
}

template class EqSvfGainLUT<StateVariableFilter>;
template class EqSvfGainLUT<StateVariableFilterMultiChannelQuarl<2>>;
