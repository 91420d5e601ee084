/*
 * Keeps the chain's recent input, and some bands' outputs and gains, in rings indexed by sample
 * count modulo their length, plus round-robin snapshots of section states taken at block starts.
 * start() asks beginReplay for a source (the kept input or the highest kept band output) and the
 * newest usable snapshot, and builds copies of the sections between them; catchUp then drives
 * replayBlock over the rings. Per block the calls go: keep each band and snapshotKept when
 * snapshotDue, then record, then that block's recordOutput, recordGains, bandSounds and bandMoves,
 * which all take the block as ending at recorded.
 */
#include "ChainReplay.h"

#include "ChannelModeRun.h"

#include <cmath>
#include <limits>

namespace
{
/** Snapshots kept: enough that one at least replaySeconds old is at hand, whether they come every
    snapshotSeconds or once a block of blocks longer than that. */
constexpr int snapshotSlots = 6;
} // namespace

// numBands is clamped at 0, and copies holds a full band's worth of sections for every band so
// beginReplay cannot run past it; copyPointers gives StereoSectionChain::run the pointer array it
// takes.
ChainReplay::ChainReplay (const EqSetting* bandRecords, int count)
    : bands (bandRecords),
      numBands (std::max (count, 0)),
      lastSounded ((size_t) numBands, 0),
      lastMoved ((size_t) numBands, 0),
      copies ((size_t) numBands * maxSectionsPerBand),
      copied ((size_t) numBands, 0),
      copyPointers ((size_t) numBands * maxSectionsPerBand),
      runs ((size_t) numBands)
{
    outputs.resize (maxKeptOutputs);
    gains.resize (maxKeptGains);
    for (size_t i = 0; i < copies.size(); ++i)
        copyPointers[i] = &copies[i];

    // Every snapshot starts with counts of -1, meaning not replayable, so a band never kept cannot
    // be copied.
    snapshots.resize (snapshotSlots);
    for (auto& s : snapshots)
    {
        s.counts.assign ((size_t) numBands, -1);
        s.sections.assign ((size_t) numBands * maxSectionsPerBand, nullptr);
        s.states.resize ((size_t) numBands * maxSectionsPerBand);
    }
}

void ChainReplay::prepare (float sampleRate, int maximumBlockSize)
{
    const int blockSize = std::max (maximumBlockSize, 1);
    // Replays run in steps of at least 256 samples: with 64-sample host blocks a step is still
    // 256.
    replayBlockSize = std::max (blockSize, shortestReplayBlock);
    snapshotInterval = std::max (1, (int) std::ceil (snapshotSeconds * sampleRate));

    // The oldest sample a replay needs: a snapshot at least replaySeconds before the end of the
    // block in hand, taken at most a snapshot interval and a block after the one before it.
    const auto length = (size_t) std::ceil ((replaySeconds + snapshotSeconds) * sampleRate) + 3 * (size_t) blockSize;
    // Example: at 48 kHz with 512-sample blocks the snapshot interval is 2400 samples and each
    // ring about 9600 + 1536 samples; every output and gain ring gets the same length, so one ring
    // index serves them all.
    keptLeft.assign (length, 0.0f);
    keptRight.assign (length, 0.0f);
    for (auto& o : outputs)
    {
        o.left.assign (length, 0.0f);
        o.right.assign (length, 0.0f);
    }
    for (auto& g : gains)
        g.left.assign (length, 0.0f);
    for (auto* buffer : { &replayLeft, &replayRight, &replayMid, &replaySide, &replaySpare })
        buffer->assign ((size_t) replayBlockSize, 0.0f);
    forget();
}

void ChainReplay::forget() noexcept
{
    historyStart = recorded;
    // Halving the minimum keeps recorded - lastSnapshotAt from overflowing while still making
    // snapshotDue true for the next block.
    lastSnapshotAt = std::numeric_limits<std::int64_t>::min() / 2; // the next block takes one
    // A stamp of -1 fails beginReplay's s.at >= sourceSince test, since historyStart is at least
    // 0.
    for (auto& s : snapshots)
        s.at = -1;
    for (auto* pool : { &outputs, &gains })
        for (auto& kept : *pool)
        {
            // Band -1 matches no entryOf search, and end -1 makes the entry free for entryForBlock
            // and fail keptOn.
            kept.band = -1;
            kept.end = -1;
        }
}

void ChainReplay::record (const float* left, const float* right, int n) noexcept
{
    if (keptLeft.empty())
        return;

    // Sample t lands at ring index t % size; a block crossing the ring's end is split into two
    // spans.
    forRingSpans (recorded, n, [&] (size_t at, int done, int m) {
        std::copy (left + done, left + done + m, keptLeft.begin() + (std::ptrdiff_t) at);
        std::copy (right + done, right + done + m, keptRight.begin() + (std::ptrdiff_t) at);
    });
    recorded += n;
}

std::vector<ChainReplay::KeptSignal>::iterator ChainReplay::entryOf (std::vector<KeptSignal>& pool, int band) noexcept
{
    return std::find_if (pool.begin(), pool.end(), [band] (const KeptSignal& k) { return k.band == band; });
}

ChainReplay::KeptSignal* ChainReplay::entryForBlock (std::vector<KeptSignal>& pool, int band, int n) noexcept
{
    // The band's own entry, else one that no band has kept on through the block before.
    const std::int64_t from = recorded - n;
    auto kept = entryOf (pool, band);
    if (kept == pool.end())
        kept = std::find_if (pool.begin(), pool.end(), [from] (const KeptSignal& k) { return k.end < from; });
    // Also null before prepare, when the entries have no storage.
    if (kept == pool.end() || kept->left.empty())
        return nullptr;

    // A new owner, or a block that does not directly follow the last one kept, restarts since at
    // this block's start, so since..end never spans a gap.
    if (kept->band != band || kept->end != from)
    {
        kept->band = band;
        kept->since = from;
    }
    kept->end = recorded;
    return &*kept;
}

void ChainReplay::recordOutput (int band, const float* left, const float* right, int n) noexcept
{
    if (auto* kept = entryForBlock (outputs, band, n))
        forRingSpans (recorded - n, n, [&] (size_t at, int done, int m) {
            std::copy (left + done, left + done + m, kept->left.begin() + (std::ptrdiff_t) at);
            std::copy (right + done, right + done + m, kept->right.begin() + (std::ptrdiff_t) at);
        });
}

void ChainReplay::recordGains (int band, const float* offsets, int n) noexcept
{
    if (auto* kept = entryForBlock (gains, band, n))
        forRingSpans (recorded - n, n, [&] (size_t at, int done, int m) {
            std::copy (offsets + done, offsets + done + m, kept->left.begin() + (std::ptrdiff_t) at);
        });
}

void ChainReplay::readGains (std::int64_t t, int n, float* to) const noexcept
{
    const auto& kept = gains[(size_t) gainSource].left;
    forRingSpans (t, n, [&] (size_t at, int done, int m) {
        std::copy (kept.begin() + (std::ptrdiff_t) at, kept.begin() + (std::ptrdiff_t) at + m, to + done);
    });
}

//==============================================================================
bool ChainReplay::snapshotDue() const noexcept
{
    // Example: at 48 kHz the interval is 2400 samples, but a snapshot waits for a block start, so
    // with 1024-sample blocks they come every 3072 samples.
    return ! keptLeft.empty() && recorded - lastSnapshotAt >= snapshotInterval;
}

void ChainReplay::keep (int band, const Section* const* sections, int count) noexcept
{
    auto& s = snapshots[(size_t) nextSlot];
    // A negative count is stored as is and copies no sections; the live section pointer is kept
    // for its coefficients, while the states are copied, as the live section runs on from them.
    s.counts[(size_t) band] = std::min (count, maxSectionsPerBand);
    const auto first = (size_t) band * maxSectionsPerBand;
    for (int j = 0; j < count && j < maxSectionsPerBand; ++j)
    {
        const Section& section = *sections[j];
        s.sections[first + (size_t) j] = &section;
        s.states[first + (size_t) j] = { { section.ic1eq[0], section.ic1eq[1] }, { section.ic2eq[0], section.ic2eq[1] } };
    }
}

void ChainReplay::snapshotKept() noexcept
{
    // The six slots are reused in turn, so each new snapshot overwrites the oldest.
    lastSnapshotAt = snapshots[(size_t) nextSlot].at = recorded;
    nextSlot = (nextSlot + 1) % snapshotSlots;
}

//==============================================================================
bool ChainReplay::start (int band, int warmUpSamples, std::int64_t warmUntil, bool withGains) noexcept
{
    // A call for the band already replaying drops that replay and starts it again.
    if (replaying >= 0 && replaying != band)
        return false;

    replaying = -1;
    gainSource = -1;
    if (withGains)
    {
        // The band's gains, kept up to now since the warm-up's start.
        const auto kept = entryOf (gains, band);
        // Example: warmUntil 10000 and warmUpSamples 4000 need gains kept from 6000 or earlier up
        // to now.
        if (kept == gains.end() || kept->end != recorded || kept->since > warmUntil - warmUpSamples)
            return false;
        gainSource = (int) (kept - gains.begin());
    }

    const std::int64_t from = beginReplay (band, warmUntil - warmUpSamples, warmUntil);
    if (from < 0)
        return false;

    replaying = band;
    // position may sit before warmFrom, at the snapshot: catchUp runs the copies from there but
    // hands the band only the samples from warmFrom on.
    position = replayFrom = from;
    warmFrom = warmUntil - warmUpSamples;
    credit = 0;
    return true;
}

bool ChainReplay::movedBefore (int band) const noexcept
{
    // Copied bands go stale once moved after the replay's start; bands taken as silent go wrong
    // once they sound.
    for (int j = firstReplayed; j < band; ++j)
        if ((copied[(size_t) j] ? lastMoved[(size_t) j] : lastSounded[(size_t) j]) > replayFrom)
            return true;
    return false;
}

bool ChainReplay::keptOn (const std::vector<KeptSignal>& pool, int at, int band, std::int64_t from, std::int64_t until) const noexcept
{
    if (at < 0)
        return true;
    const auto& kept = pool[(size_t) at];
    return kept.band == band && kept.since <= from && kept.end >= until;
}

std::int64_t ChainReplay::beginReplay (int band, std::int64_t warmFrom, std::int64_t until) noexcept
{
    const auto length = (std::int64_t) keptLeft.size();
    // The kept input reaches back length samples from the end of the block recorded last.
    if (until > recorded || warmFrom < historyStart || recorded - warmFrom > length || band > numBands)
        return -1;

    // It starts from the output of the last band before this one kept up to now, else from the
    // chain's input.
    outputSource = -1;
    firstReplayed = 0;
    std::int64_t sourceSince = historyStart;
    // Each later match overrides the last pick through firstReplayed, so whatever the pool order,
    // the source is the highest band before band whose kept output reaches now.
    for (size_t k = 0; k < outputs.size(); ++k)
    {
        const auto& kept = outputs[k];
        if (kept.band >= firstReplayed && kept.band < band && kept.end == recorded)
        {
            outputSource = (int) k;
            firstReplayed = kept.band + 1;
            sourceSince = std::max (kept.since, historyStart);
        }
    }
    if (warmFrom < sourceSince)
        return -1;

    // With nothing sounding between the source and the band since the warm-up's start, what reached
    // the band is the source.
    numRuns = 0;
    std::fill (copied.begin(), copied.end(), 0);
    // No copies and no runs: replayBlock then hands the band the source unchanged.
    if (std::all_of (lastSounded.begin() + firstReplayed, lastSounded.begin() + band, [warmFrom] (std::int64_t t) { return t <= warmFrom; }))
        return warmFrom;

    const Snapshot* start = nullptr;
    // Picks the newest snapshot at or before warmFrom that is no older than the source's kept
    // stretch and still inside the ring. Example: warmFrom 10000 with snapshots at 7600, 9600 and
    // 12000 picks 9600.
    for (const auto& s : snapshots)
        if (s.at >= sourceSince && s.at <= warmFrom && recorded - s.at <= length && (start == nullptr || s.at > start->at))
            start = &s;
    if (start == nullptr)
        return -1;

    int numCopies = 0;
    for (int j = firstReplayed; j < band; ++j)
    {
        const int count = start->counts[(size_t) j];
        // The copy takes its coefficients from the live section, so a band moved since the
        // snapshot would pair new coefficients with old states.
        if (lastMoved[(size_t) j] > start->at || count < 0)
            return -1;
        if (count == 0)
            continue;
        copied[(size_t) j] = 1;

        // The band's coefficients are as they were at the snapshot, and so are its sections.
        const auto first = (size_t) j * maxSectionsPerBand;
        for (int k = 0; k < count; ++k)
        {
            Section& copy = copies[(size_t) (numCopies + k)];
            copy = *start->sections[first + (size_t) k];
            const auto& state = start->states[first + (size_t) k];
            std::copy (std::begin (state.ic1eq), std::end (state.ic1eq), copy.ic1eq);
            std::copy (std::begin (state.ic2eq), std::end (state.ic2eq), copy.ic2eq);
        }

        const int mode = bands[j].mode;
        // Adjacent stereo bands share one run, since their copies lie next to each other; any
        // other mode starts a run of its own.
        if (numRuns > 0 && mode == EqSetting::Stereo && runs[(size_t) numRuns - 1].mode == EqSetting::Stereo)
            runs[(size_t) numRuns - 1].count += count;
        else
            runs[(size_t) numRuns++] = { mode, numCopies, count };
        numCopies += count;
    }
    return start->at;
}

void ChainReplay::replayBlock (std::int64_t t, int n) noexcept
{
    const auto& fromLeft = outputSource < 0 ? keptLeft : outputs[(size_t) outputSource].left;
    const auto& fromRight = outputSource < 0 ? keptRight : outputs[(size_t) outputSource].right;
    forRingSpans (t, n, [&] (size_t at, int done, int m) {
        std::copy (fromLeft.begin() + (std::ptrdiff_t) at, fromLeft.begin() + (std::ptrdiff_t) at + m, replayLeft.begin() + done);
        std::copy (fromRight.begin() + (std::ptrdiff_t) at, fromRight.begin() + (std::ptrdiff_t) at + m, replayRight.begin() + done);
    });

    float* left = replayLeft.data();
    float* right = replayRight.data();
    // Runs go in band order, so each band's copies work on the previous bands' result as the chain
    // did.
    for (int r = 0; r < numRuns; ++r)
    {
        const Run& run = runs[(size_t) r];
        Section* const* sections = copyPointers.data() + run.first;

        // A band on one channel ran its sections' first channel; the second runs on silence here.
        runOnChannelsOf (run.mode, left, right, replayMid.data(), replaySide.data(), n, [&] (float* l, float* r) {
            if (r == nullptr)
                std::fill_n (replaySpare.begin(), n, 0.0f);
            StereoSectionChain::run (sections, run.count, false, l, r != nullptr ? r : replaySpare.data(), n);
        });
    }
}
