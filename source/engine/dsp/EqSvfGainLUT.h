#pragma once

#include "IEqSvfGainLUT.h"
#include "StateVariableFilter.h"
#include "StateVariableFilterMultiChannelQuarl.h"

#include <cstddef>
#include <memory>
#include <vector>

/** Gain table over the kernel's own design: row i holds the coefficients for minGainDb + 0.5 i dB.

    A build only records what the rows depend on; each row is designed when a lookup first reaches it.
    A dynamic band's gain rarely sweeps its whole range within one build (and under automation every
    block builds anew), so most rows are never needed, and a lazily designed row is the same row. */
template <typename Kernel>
class EqSvfGainLUT : public IEqSvfGainLUT
{
public:
    /** Rows of a table over the whole band-gain range, +-36 dB. */
    static constexpr int maxRows = 145;

    /** Allocates room for rows rows (at most maxRows): a table whose gains never span more than
        (rows - 1) / 2 dB needs no more. */
    explicit EqSvfGainLUT (int rows = maxRows);

    //==============================================================================
    void setSampleRate (float sampleRate) override;
    [[nodiscard]] bool hasData() const noexcept override { return count > 0 && current; }
    /** The kernel's sample rate in Hz, as last set. */
    [[nodiscard]] float getSampleRate() const noexcept { return kernel.sampleRate; }
    /** The rows stay for a rebuild of the same design (see buildTable). */
    void clear() noexcept override { current = false; }
    /** A rebuild for the design of the rows in place keeps them and the gains they cover, and adds
        the new gains: a dynamic band whose gain moves block after block (automation, a glide) reads
        the rows designed before instead of designing them anew. */
    void buildTable (float frequency, float q, FLT_TYPE shape, float lo, float hi) noexcept override;
    [[nodiscard]] GainTableEntry sample (float gainDb, float offsetDb) noexcept override;
    void sampleBlock (float gainDb, const float* offsetsDb, float offsetScale, GainTableBlock& out, int n) noexcept override;

    /** Designs rows together with other's group: the tables of one filter's sections are built for
        the same gains, so a row one of them needs is designed for every member that holds the same
        rows, in step and on one kernel, which keeps the gain factor (and shelf roots) that the row's
        sections share instead of computing them once a section. A row stays the row its table's own
        build gives. Tables must outlive their group; construction time. */
    void designTogetherWith (EqSvfGainLUT& other) noexcept;

protected:
    /** Sets minGainDb, maxGainDb and count for rows from lo to hi dB, both limited to +-36 dB, with
        no row designed yet; returns the number of rows (0 when the range is empty or not a
        number; never more than the rows allocated). */
    int prepareRows (double lo, double hi) noexcept;

    /** Whether the rows in place cover lo .. hi dB (limited as prepareRows limits them); if so, they
        hold as the current build. */
    bool keepRows (double lo, double hi) noexcept;

    /** A section gain in dB with the amplitude and its root that the kernel takes with it. */
    struct SectionGain
    {
        float db, amplitude, amplitudeRoot;

        [[nodiscard]] static SectionGain of (float db) noexcept;
    };

    /** Designs the kernel at a section gain and stores the result as row i; a row next to the
        designed ones (or the first) counts as designed. */
    void storeRow (int i, const SectionGain& gain, float frequency, float q, FLT_TYPE shape) noexcept;

    /** Designs row i of the current build (on its first use). */
    virtual void designRow (int i) noexcept;

    /** Row lookup at a gain in dB: clamped to +-36 dB and to the rows, linear between them. */
    [[nodiscard]] GainTableEntry lookup (float gainDb) noexcept;

    /** Entry i of out = lookup (gainsDb[i]) for n <= GainTableBlock::maxLength gains, with the same
        results; eight gains at a time where the processor can. */
    void lookupBlock (const float* gainsDb, GainTableBlock& out, int n) noexcept;

    /** Row i of the table. */
    [[nodiscard]] GainTableEntry row (size_t i) const noexcept;

    size_t capacity; ///< rows allocated
    /** The rows a coefficient at a time (g, k, m0, m1, m2, capacity rows each), so that a block
        lookup loads consecutive rows of one coefficient at once. */
    std::vector<double> columns;
    Kernel kernel;
    int count = 0;
    bool current = false; ///< the rows belong to the build in use, not only to an earlier one
    double minGainDb = 0.0;
    double maxGainDb = 0.0;

private:
    /** The row positions of one piece of gains and the lowest and highest row they read. */
    struct PiecePositions
    {
        float gainsDb[GainTableBlock::maxLength];
        double pos[GainTableBlock::maxLength];
        size_t lowest = 0, highest = 0;
        double minGainDb = 0.0;
        int count = 0, n = 0;
        // Where a piece whose rows lie within lowest .. lowest + 7 reads them, worked out once for the
        // group: per position the two rows (relative to lowest) and its fraction between them, and per
        // eight positions those that lie between two rows.
        long long firstRow[GainTableBlock::maxLength], secondRow[GainTableBlock::maxLength];
        double fraction[GainTableBlock::maxLength];
        unsigned char between[GainTableBlock::maxLength / 8];
    };

    /** The positions of n gains in this table. The members of a group look up the same gains for
        the same rows, so the group keeps the last piece's, and the others take them from there. */
    const PiecePositions& positionsFor (const float* gainsDb, int n, PiecePositions& local) noexcept;

    /** Designs the rows first .. last that are not designed yet. */
    void designRows (size_t first, size_t last) noexcept;

    /** Whether this table's build has other's rows and has designed the same of them. */
    [[nodiscard]] bool holdsRowsLike (const EqSvfGainLUT& other) const noexcept;

    // The designed rows of the current build are one run, first .. last (empty while first > last):
    // a lookup checks it with two comparisons, and a gain that moves designs the rows it passes.
    size_t designedFirst = 1, designedLast = 0;

    float rowFrequency = 0.0f, rowQ = 0.0f; ///< the kernel design the base table's rows take
    FLT_TYPE rowShape {};
    EqSvfGainLUT* nextInGroup = this; ///< the tables designing together form a ring
    Kernel* designer = &kernel;       ///< the group's kernel
    std::unique_ptr<PiecePositions> groupPositions; ///< held by a group's first table
    PiecePositions* piecePositions = nullptr;       ///< the group's, if in one
};

extern template class EqSvfGainLUT<StateVariableFilter>;
extern template class EqSvfGainLUT<StateVariableFilterMultiChannelQuarl<2>>;
