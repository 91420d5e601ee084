#pragma once

#include "IEqSvfGainLUT.h"
#include "StateVariableFilter.h"
#include "StateVariableFilterMultiChannelQuarl.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/** Gain table over the kernel's own design: row i holds the coefficients for minGainDb + 0.5 i dB.

    A build only records what the rows depend on; each row is designed when a lookup first reads it.
    A dynamic band's gain rarely sweeps its whole range within one build (and under automation every
    block builds anew), so most rows are never needed, and a lazily designed row is the same row. */
template <typename Kernel>
class EqSvfGainLUT : public IEqSvfGainLUT
{
public:
    /** Rows allocated at construction; a table of +-36 dB needs 145. */
    static constexpr int maxRows = 200;

    EqSvfGainLUT();

    //==============================================================================
    void setSampleRate (float sampleRate) override;
    [[nodiscard]] bool hasData() const noexcept override { return count > 0; }
    /** The kernel's sample rate in Hz, as last set. */
    [[nodiscard]] float getSampleRate() const noexcept { return kernel.sampleRate; }
    void clear() noexcept override { count = 0; }
    void buildTable (float frequency, float q, FLT_TYPE shape, float lo, float hi) noexcept override;
    [[nodiscard]] GainTableEntry sample (float gainDb, float offsetDb) noexcept override;
    void sampleBlock (float gainDb, const float* offsetsDb, float offsetScale, GainTableEntry* out, int n) noexcept override;

protected:
    /** Sets minGainDb, maxGainDb and count for rows from lo to hi dB, both limited to +-36 dB, and
        marks every row undesigned; returns the number of rows (0 when the range is empty or not a
        number). */
    int prepareRows (double lo, double hi) noexcept;

    /** Designs the kernel at a section gain in dB and stores the result as row i, now designed. */
    void storeRow (int i, float sectionGainDb, float frequency, float q, FLT_TYPE shape) noexcept;

    /** Designs row i of the current build (called once per row and build, on first use). */
    virtual void designRow (int i) noexcept;

    /** Row lookup at a gain in dB: clamped to +-36 dB and to the rows, linear between them. */
    [[nodiscard]] GainTableEntry lookup (float gainDb) noexcept;

    /** out[i] = lookup (gainsDb[i]) for n gains, with one check for undesigned rows per call. */
    void lookupBlock (const float* gainsDb, GainTableEntry* out, int n) noexcept;

    /** Pieces of this many samples at a time on the stack of sampleBlock. */
    static constexpr int lookupChunk = 64;

    /** Row i of the current build, designed first if no lookup has read it yet. */
    const GainTableEntry& row (size_t i) noexcept
    {
        if (rowBuild[i] != build)
            designRow ((int) i);
        return entries[i];
    }

    std::vector<GainTableEntry> entries;
    Kernel kernel;
    int count = 0;
    double minGainDb = 0.0;
    double maxGainDb = 0.0;

private:
    /** Row position of a gain: 2 (gain - minGainDb) after limiting the gain to +-36 dB. */
    [[nodiscard]] double positionOf (float gainDb) const noexcept;

    /** The first and last row a lookup at gainDb reads (a table with rows). */
    [[nodiscard]] std::pair<size_t, size_t> rowsRead (float gainDb) const noexcept;

    template <bool designMissingRows>
    [[nodiscard]] GainTableEntry interpolate (float gainDb) noexcept;

    std::vector<std::uint32_t> rowBuild; ///< the build whose design each row holds
    std::uint32_t build = 1;
    float rowFrequency = 0.0f, rowQ = 0.0f; ///< the kernel design the base table's rows take
    FLT_TYPE rowShape {};
};

extern template class EqSvfGainLUT<StateVariableFilter>;
extern template class EqSvfGainLUT<StateVariableFilterMultiChannelQuarl<2>>;
