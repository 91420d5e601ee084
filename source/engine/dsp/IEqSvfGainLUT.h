#pragma once

#include "FltType.h"

/** Kernel coefficients of one section at one gain; a1..a3 follow from g and k. */
struct GainTableEntry
{
    double g, k, m0, m1, m2;
};

/** Table entries of up to maxLength consecutive samples, each coefficient in an array of its own. */
struct GainTableBlock
{
    static constexpr int maxLength = 32;

    // No member initialisers: the dynamic filters keep one on the stack that every lookup block
    // overwrites, and zeroing it first would cost as much as the lookups.
    alignas (64) double g[maxLength], k[maxLength], m0[maxLength], m1[maxLength], m2[maxLength];

    void set (int i, const GainTableEntry& e) noexcept
    {
        g[i] = e.g;
        k[i] = e.k;
        m0[i] = e.m0;
        m1[i] = e.m1;
        m2[i] = e.m2;
    }
};

/** A table of section coefficients over gain in 0.5 dB rows, built once after a change of the band
    and looked up per sample by the dynamic bands instead of redesigning the section. A lookup may
    design the rows it reads (tables design their rows on first use), hence non-const.

    Built and read on the audio thread only; building never allocates. Owned by the band filter
    through a pointer to this interface, hence the virtual destructor.
*/
class IEqSvfGainLUT
{
public:
    virtual ~IEqSvfGainLUT() = default;

    /** Sets the kernel's sample rate (Hz) and leaves the table without data. */
    virtual void setSampleRate (float sampleRate) = 0;

    [[nodiscard]] virtual bool hasData() const noexcept = 0;

    /** Drops the data; the rows stay allocated. */
    virtual void clear() noexcept = 0;

    /** Sets up the rows for section gains lo .. hi dB (both limited to +-36 dB). */
    virtual void buildTable (float frequency, float q, FLT_TYPE shape, float lo, float hi) noexcept = 0;

    /** Coefficients at gainDb + offsetDb, limited to +-36 dB and to the table's range, interpolated
        between rows. Only meaningful when hasData(). */
    [[nodiscard]] virtual GainTableEntry sample (float gainDb, float offsetDb) noexcept = 0;

    /** n <= GainTableBlock::maxLength samples at once: entry i of out = sample (gainDb, offsetsDb[i] *
        offsetScale), one call per piece of a block instead of one per sample. */
    virtual void sampleBlock (float gainDb, const float* offsetsDb, float offsetScale, GainTableBlock& out, int n) noexcept = 0;

    /** The static section gain in dB that lookups of a filter whose own static section gain is
        sectionGainDb start from: the one given, unless the rows follow another gain (a flat-top
        bell's correction bells follow the band's). A dynamic filter glides its static gain in these
        terms, so that a table keyed by another gain glides as its rows do. Valid once built. */
    [[nodiscard]] virtual float staticSectionGainDb (float sectionGainDb) const noexcept { return sectionGainDb; }

    /** The table whose rows this one reads. Tables with the same row source give the same entries for
        the same arguments, so a filter looks up once for all the sections that share one. */
    [[nodiscard]] virtual const IEqSvfGainLUT& rowSource() const noexcept { return *this; }
};
