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
    out until it has caught up with the present: it then stands as if it had been running all along.
    A band that cannot be copied so (its dynamics on, a sloped band-pass, a glide) has its output kept
    as well while it runs so: the replay of a band after it starts from there. A dynamic band's gains
    are kept too, for its own new filter to be built up with. One band's replay runs at a time, spread
    over as many blocks as its pace allows. Recording costs a copy of each block's input, and of such
    bands' outputs and gains; snapshots a few doubles per section now and then; only a replay costs
    more.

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

    /** Most bands whose outputs are kept at a time: memory for each is that of the kept input. */
    static constexpr int maxKeptOutputs = 4;

    /** Most dynamic bands whose gains are kept at a time: memory for each is half the kept input's. */
    static constexpr int maxKeptGains = 4;

    /** bands: the chain's band records (their channel modes), which must outlive the replay. */
    ChainReplay (const EqSetting* bands, int numBands);

    /** Sizes the kept input and the replay's scratch for a rate and a largest block; forgets the past.
        Allocates. */
    void prepare (float sampleRate, int maximumBlockSize);

    /** Nothing before now can be replayed: the bands' states were cleared or moved outside the chain's
        blocks. A replay under way fails (see catchUp). */
    void forget() noexcept;

    /** A block of the chain's input (at most the prepared size), before the chain runs on it. */
    void record (const float* left, const float* right, int n) noexcept;

    /** Band's output over the block recorded last, where it does not run on the coefficients and
        states it had (see bandMoves): kept, while one of maxKeptOutputs is free, for the bands after
        it to be replayed from. */
    void recordOutput (int band, const float* left, const float* right, int n) noexcept;

    /** A dynamic band's gains (the dB offsets its filter reads) over the block recorded last: kept,
        while one of maxKeptGains is free, for its own new filter to be replayed with. */
    void recordGains (int band, const float* gains, int n) noexcept;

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
    /** Starts building band's new filter up on the past: a replay of the chain up to band
        (exclusive) over the kept input, which hands the filter what reached the band from
        warmUntil - warmUpSamples (or earlier) on and catches up with the present over the blocks
        that follow (see catchUp); from the kept output of the last band before it that has one, if
        any. withGains: the band is dynamic, and its new filter needs the band's kept gains (see
        readGains). Returns false, with no replay under way for band, where it cannot: the past kept
        is too short, a band before it (after that one) has moved since the last snapshot old enough,
        the band's gains are not kept, or another band's replay is still catching up. */
    bool start (int band, int warmUpSamples, std::int64_t warmUntil, bool withGains) noexcept;

    /** The band whose new filter a replay is building up, or -1. */
    [[nodiscard]] int replayingBand() const noexcept { return replaying; }

    /** Drops the replay under way: its band's switch is over. */
    void stop() noexcept { replaying = -1; }

    enum class Progress
    {
        behind,   ///< not yet at until: the band's new filter waits another block
        caughtUp, ///< at until: the new filter goes on with the block in hand; the replay is over
        failed    ///< a band before it moved meanwhile, or the past was forgotten, so the replay no longer tells what reached the band; dropped
    };

    /** Runs the replay on toward until (at most now(), normally the start of the block in hand),
        handing what reaches the band to runBand (float* left, float* right, int n, std::int64_t t),
        t being the time of its first sample, at most replayBlockSize samples at a time, in order. A block of blockLength samples lets it run
        catchUpSpeed times as many, and a run it began in full, as the pace it keeps. */
    template <typename RunBand>
    Progress catchUp (std::int64_t until, int blockLength, RunBand&& runBand) noexcept
    {
        if (replaying < 0 || until > recorded || position < historyStart || recorded - position > (std::int64_t) keptLeft.size()
            || movedBefore (replaying) || ! keptOn (outputs, outputSource, firstReplayed - 1, replayFrom, until)
            || ! keptOn (gains, gainSource, replaying, warmFrom, until))
        {
            replaying = -1;
            return Progress::failed;
        }

        credit += catchUpSpeed * (std::int64_t) blockLength;
        while (position < until && credit > 0)
        {
            const int n = (int) std::min<std::int64_t> (replayBlockSize, until - position);
            replayBlock (position, n);
            const int skip = (int) std::clamp<std::int64_t> (warmFrom - position, 0, n);
            if (skip < n)
                runBand (replayLeft.data() + skip, replayRight.data() + skip, n - skip, position + skip);
            position += n;
            credit -= n;
        }
        if (position < until)
            return Progress::behind;

        replaying = -1;
        credit = 0;
        return Progress::caughtUp;
    }

    /** How many times faster than the sound a replay runs: it costs a block at most what as many
        blocks of the bands before the switching one would, and catches up within a 63rd of
        what it replays (about 3 ms of the longest). */
    static constexpr std::int64_t catchUpSpeed = 64;

    /** The replay under way builds a dynamic band's new filter up with the band's kept gains. */
    [[nodiscard]] bool replayReadsGains() const noexcept { return replaying >= 0 && gainSource >= 0; }

    /** The replaying band's kept gains over the n samples from t, into to (see replayReadsGains). */
    void readGains (std::int64_t t, int n, float* to) const noexcept;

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

    /** A band's output (both channels) or gains (left only), kept without a gap from since to end. */
    struct KeptSignal
    {
        int band = -1;
        std::int64_t since = 0, end = -1;
        std::vector<float> left, right; ///< sample t at t % size, as the kept input
    };

    /** The pool's entry for band, or its end. */
    static std::vector<KeptSignal>::iterator entryOf (std::vector<KeptSignal>& pool, int band) noexcept;

    /** The pool's entry that the block recorded last of band's signal, n samples, goes into: band's
        own, or a free one; null where none is free. */
    KeptSignal* entryForBlock (std::vector<KeptSignal>& pool, int band, int n) noexcept;

    /** The pool's entry `at` is still band's, kept without a gap from from to until (true where
        at < 0: nothing kept is read). */
    [[nodiscard]] bool keptOn (const std::vector<KeptSignal>& pool, int at, int band, std::int64_t from, std::int64_t until) const noexcept;

    /** Consecutive bands before the switching one, run together. */
    struct Run
    {
        int mode, first, count;
    };

    /** Sets up the copies of the bands before band for a replay that warms it from warmFrom to
        until; returns the sample it starts at, or -1. */
    std::int64_t beginReplay (int band, std::int64_t warmFrom, std::int64_t until) noexcept;

    /** A band before band (after the replay's source) moved, or one the replay takes as silent
        sounds, since the replay's start. */
    [[nodiscard]] bool movedBefore (int band) const noexcept;


    /** span (at, done, m) over the n samples from t in the kept rings: m of them from ring index
        at on, the first being the done-th of the n. */
    template <typename Span>
    void forRingSpans (std::int64_t t, int n, Span&& span) const noexcept
    {
        const auto length = (std::int64_t) keptLeft.size();
        for (int done = 0; done < n;)
        {
            const auto at = (size_t) ((t + done) % length);
            const int m = (int) std::min<std::int64_t> (n - done, length - (std::int64_t) at);
            span (at, done, m);
            done += m;
        }
    }

    /** The kept input of n samples from t, through the copies, into replayLeft and replayRight. */
    void replayBlock (std::int64_t t, int n) noexcept;

    const EqSetting* bands; ///< not owned
    int numBands;
    int replayBlockSize = 1; ///< the most samples a replay runs at a time
    int snapshotInterval = 1;
    std::int64_t recorded = 0;
    std::int64_t historyStart = 0; ///< nothing before it can be replayed
    std::int64_t lastSnapshotAt = 0;
    int nextSlot = 0;
    std::vector<float> keptLeft, keptRight; ///< the chain's input, sample t at t % size
    std::vector<KeptSignal> outputs, gains;
    std::vector<Snapshot> snapshots;
    std::vector<std::int64_t> lastSounded, lastMoved; ///< per band: end of the last block it sounded in, moved in
    std::vector<Section> copies;
    std::vector<char> copied; ///< per band: replayed by copies of its sections (else taken as silent)
    int replaying = -1;       ///< the band whose new filter the replay builds up
    int outputSource = -1;    ///< the kept output the replay starts from, or -1 for the chain's input
    int gainSource = -1;      ///< the kept gains the replaying band's new filter reads, or -1
    int firstReplayed = 0;    ///< the first band the replay runs: the one after its source's
    std::int64_t position = 0, warmFrom = 0, replayFrom = 0;
    std::int64_t credit = 0; ///< samples the replay may still run before it waits for another block
    std::vector<Section*> copyPointers;
    std::vector<Run> runs;
    int numRuns = 0;
    std::vector<float> replayLeft, replayRight, replayMid, replaySide, replaySpare;
};
