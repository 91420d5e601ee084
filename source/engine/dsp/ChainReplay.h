#pragma once

#include "StereoSectionChain.h"
#include "core/EqSetting.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/** The band chain's recent past, kept so that a band's new filter can be built up on what reached
    the band rather than from silence while it runs unheard.

    It keeps what entered the chain over the last replaySeconds and more, and every snapshotSeconds
    the states of every band's sections. Where the bands before a switching one have held still since
    a snapshot (no change, glide, dynamics, fade, switch or solo), copies of their sections, started
    from the snapshot's states, replay them over the kept input, and the new filter runs on what comes
    out up to the present: it stands as if it had been running all along. Recording costs a copy of
    each block's input; snapshots a few doubles per section now and then; only a replay costs more.

    Time is counted in samples recorded. Audio thread, apart from the constructor and prepare.
*/
class ChainReplay
{
public:
    using Section = StereoSectionChain::Section;

    /** Most sections a band runs (a flat-top bell's four filters of eight). */
    static constexpr int maxSectionsPerBand = 32;

    /** Longest stretch of the past a new filter is built up on; a narrow boost still ringing after
        it is heard settling on. */
    static constexpr float replaySeconds = 0.15f;

    /** Fewest samples a replay runs at a time, whatever the blocks' size: a replay in blocks as
        short as some hosts' would cost several times as much. */
    static constexpr int shortestReplayBlock = 256;

    /** Time between two snapshots of the bands' states. */
    static constexpr float snapshotSeconds = 0.05f;

    /** bands: the chain's band records (their channel modes), which must outlive the replay. */
    ChainReplay (const EqSetting* bands, int numBands);

    /** Sizes the kept input and the replay's scratch for a rate and a largest block; forgets the past.
        Allocates. */
    void prepare (float sampleRate, int maximumBlockSize);

    /** Nothing before now can be replayed: the bands' states were cleared or moved outside the chain's
        blocks. */
    void forget() noexcept;

    /** A block of the chain's input (at most the prepared size), before the chain runs on it. */
    void record (const float* left, const float* right, int n) noexcept;

    /** Samples recorded so far: the end of the block recorded last. */
    [[nodiscard]] std::int64_t now() const noexcept { return recorded; }

    //==============================================================================
    /** Whether the next block should start with a snapshot: keep every band, then snapshotKept,
        then record the block. */
    [[nodiscard]] bool snapshotDue() const noexcept;

    /** Band's sections as they stand before the next block: count of them, 0 for a band that is
        silent, < 0 for one that cannot be replayed (dynamics, a sloped band-pass or notch, a
        glide). */
    void keep (int band, const Section* const* sections, int count) noexcept;

    /** The snapshot kept band by band is complete. */
    void snapshotKept() noexcept;

    /** Band sounds in the block recorded last. */
    void bandSounds (int band) noexcept { lastSounded[(size_t) band] = recorded; }

    /** Band does not run on the coefficients and states it had (a change, glide, dynamics, fade,
        switch or solo) in the block recorded last. */
    void bandMoves (int band) noexcept { lastMoved[(size_t) band] = recorded; }

    //==============================================================================
    /** Replays the chain up to band (exclusive) until sample until (at most now()) and hands the
        last warmUpSamples of what reaches band (or more) to runBand (float* left, float* right, int
        n), at most replayBlockSize samples at a time, in order. Returns false, with nothing
        run, where it cannot: the past kept is too short, or a band before it has moved since the
        last snapshot old enough. */
    template <typename RunBand>
    bool replay (int band, int warmUpSamples, std::int64_t until, RunBand&& runBand) noexcept
    {
        const std::int64_t warmFrom = until - warmUpSamples;
        const std::int64_t from = beginReplay (band, warmFrom, until);
        if (from < 0)
            return false;

        for (std::int64_t t = from; t < until;)
        {
            const int n = (int) std::min<std::int64_t> (replayBlockSize, until - t);
            replayBlock (t, n);
            const int skip = (int) std::clamp<std::int64_t> (warmFrom - t, 0, n);
            if (skip < n)
                runBand (replayLeft.data() + skip, replayRight.data() + skip, n - skip);
            t += n;
        }
        return true;
    }

private:
    struct SectionState
    {
        double ic1eq[2], ic2eq[2];
    };

    struct Snapshot
    {
        std::int64_t at = -1;                 ///< the block start it was taken at
        std::vector<int> counts;              ///< per band: sections kept, 0 silent, < 0 not replayable
        std::vector<const Section*> sections; ///< maxSectionsPerBand per band
        std::vector<SectionState> states;
    };

    /** Consecutive bands before the switching one, run together. */
    struct Run
    {
        int mode, first, count;
    };

    /** Sets up the copies of the bands before band for a replay that warms it from warmFrom to
        until; returns the sample it starts at, or -1. */
    std::int64_t beginReplay (int band, std::int64_t warmFrom, std::int64_t until) noexcept;

    /** The kept input of n samples from t, through the copies, into replayLeft and replayRight. */
    void replayBlock (std::int64_t t, int n) noexcept;

    const EqSetting* bands; ///< not owned
    int numBands;
    int blockSize = 1;       ///< the largest block recorded
    int replayBlockSize = 1; ///< the most samples a replay runs at a time
    int snapshotInterval = 1;
    std::int64_t recorded = 0;
    std::int64_t historyStart = 0; ///< nothing before it can be replayed
    std::int64_t lastSnapshotAt = 0;
    int nextSlot = 0;
    std::vector<float> keptLeft, keptRight; ///< the chain's input, sample t at t % size
    std::vector<Snapshot> snapshots;
    std::vector<std::int64_t> lastSounded, lastMoved; ///< per band: end of the last block it sounded in, moved in
    std::vector<Section> copies;
    std::vector<Section*> copyPointers;
    std::vector<Run> runs;
    int numRuns = 0;
    std::vector<float> replayLeft, replayRight, replayMid, replaySide, replaySpare;
};
