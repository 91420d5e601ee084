// Band-chain cost, stereo at 48 kHz in 512-sample blocks (and a band's switch at 192 kHz). Where a reference applies, the ratio is to
// the plain scalar cascade of the same section count, timed in the same iterations. Targets: 16 bells
// at slope 0 at most 0.5 x the 16-section reference; 16 bands at 96 dB/octave at least 60 x realtime.
#include "ReferenceCascade.h"
#include "core/EqSetting.h"
#include "engine/dsp/ChainReplay.h"
#include "engine/dsp/EqFilterAdvanced.h"
#include "engine/dsp/VyrParametricEq.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr float sampleRate = 48000.0f;
constexpr int numBands = 16;

enum class Load
{
    bellsSlope0,
    cutsAndShelves96,
    flatTopBells,
    flatTopBells96Changing
};

void configure (std::array<EqSetting, numBands>& bands, Load load)
{
    for (int i = 0; i < numBands; ++i)
    {
        auto& b = bands[(size_t) i];
        b.on = true;
        b.enabled = true;
        b.frequency = 40.0f * std::pow (1.45f, (float) i);
        b.gain = (i % 2 == 0 ? 4.0f : -4.0f);
        b.q = 1.0f;
        switch (load)
        {
            case Load::bellsSlope0: b.type = EqSetting::Bell; b.dbOctave = 0; break;
            case Load::cutsAndShelves96:
            {
                const int types[] = { EqSetting::HighPass, EqSetting::LowShelf, EqSetting::HighShelf, EqSetting::LowPass };
                b.type = types[i % 4];
                b.dbOctave = 5;
                break;
            }
            case Load::flatTopBells: b.type = EqSetting::Bell; b.dbOctave = 2; break;
            case Load::flatTopBells96Changing: b.type = EqSetting::Bell; b.dbOctave = 5; break;
        }
        b.changed = true;
    }
}

int sectionsOf (const EqSetting& b)
{
    const int n = EqFilterBase::stagesForDbOctave (b.dbOctave);
    return b.type == EqSetting::Bell && b.dbOctave != 0 ? 4 * n : n; // flat top: two shelves, two bells
}

void chain (benchmark::State& state, Load load)
{
    std::array<EqSetting, numBands> bands;
    configure (bands, load);
    VyrParametricEq<EqFilterAdvanced> eq (bands.data(), numBands);
    eq.prepare (blockSize);
    eq.setSampleRate (sampleRate);
    eq.reset();

    int totalSections = 0;
    for (const auto& b : bands)
        totalSections += sectionsOf (b);
    ReferenceCascade reference (totalSections);

    const auto input = makeNoiseBlock (blockSize);
    std::vector<float> left (input.size()), right (input.size());

    double chainTime = 0.0, referenceTime = 0.0, longestBlock = 0.0;
    bool up = false;
    for (auto _ : state)
    {
        if (load == Load::flatTopBells96Changing)
        {
            up = ! up;
            for (auto& b : bands)
            {
                b.gain = up ? 6.0f : 4.0f;
                b.changed = true;
            }
        }

        const auto times = timeAgainstReference ([&] (float* l, float* r, int n) { eq.processBuffer (l, r, n); },
                                                 reference, input, left, right);
        chainTime += times.candidate;
        referenceTime += times.reference;
        longestBlock = std::max (longestBlock, times.candidate);
        state.SetIterationTime (times.candidate);
    }

    const double blocks = (double) state.iterations();
    state.counters["sections"] = totalSections;
    if (totalSections <= ReferenceCascade::maxSections)
        state.counters["ratio"] = referenceTime > 0.0 ? chainTime / referenceTime : 0.0;
    state.counters["x_realtime"] = chainTime > 0.0 ? blocks * blockSize / sampleRate / chainTime : 0.0;
    state.counters["longest_block_us"] = 1.0e6 * longestBlock;
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

/** The blocks in which the last of 16 bells, a narrow +12 dB boost at 40 Hz, switches (its Q between
    1 and 4) at 192 kHz, in blocks of the argument's size: its new filter is built up on a replay of
    the 15 bells before it, up to 0.15 s and a snapshot interval of them, which catches up over the
    blocks that follow. The mean and the longest of the switching block and those after it until
    the replay must have caught up, against a steady block of the same chain. */
void switchOfLastBand (benchmark::State& state)
{
    constexpr float rate = 192000.0f;
    std::array<EqSetting, numBands> bands;
    configure (bands, Load::bellsSlope0);
    auto& last = bands[numBands - 1];
    last.frequency = 40.0f;
    last.gain = 12.0f;
    VyrParametricEq<EqFilterAdvanced> eq (bands.data(), numBands);
    const int block = (int) state.range (0);
    eq.prepare (block);
    eq.setSampleRate (rate);
    eq.reset();

    const auto input = makeNoiseBlock (block);
    std::vector<float> left (input.size()), right (input.size());
    using Clock = std::chrono::steady_clock;
    const auto timedBlock = [&] {
        std::copy (input.begin(), input.end(), left.begin());
        std::copy (input.begin(), input.end(), right.begin());
        const auto start = Clock::now();
        eq.processBuffer (left.data(), right.data(), block);
        return std::chrono::duration<double> (Clock::now() - start).count();
    };
    // Long enough for the crossfade to end and a snapshot old enough for the next replay.
    const int settleBlocks = (int) (0.3f * rate / (float) block);
    for (int i = 0; i < settleBlocks; ++i)
        timedBlock();

    // A replay gains catchUpSpeed - 1 blocks a block on the sound: the longest has caught up after these.
    const float longestReplay = (ChainReplay::replaySeconds + ChainReplay::snapshotSeconds) * rate;
    const int catchUpBlocks = (int) std::ceil (longestReplay / ((float) (ChainReplay::catchUpSpeed - 1) * (float) block)) + 1;
    double switching = 0.0, steady = 0.0, longest = 0.0;
    bool narrow = false;
    for (auto _ : state)
    {
        narrow = ! narrow;
        last.q = narrow ? 4.0f : 1.0f;
        last.changed = true;
        double t = 0.0;
        for (int i = 0; i < catchUpBlocks; ++i)
        {
            const double one = timedBlock();
            longest = std::max (longest, one);
            t += one;
        }
        switching += t / (double) catchUpBlocks;
        state.SetIterationTime (t);
        for (int i = 0; i < settleBlocks; ++i)
            steady += timedBlock() / (double) settleBlocks;
    }

    const double blocks = (double) state.iterations();
    state.counters["switch_block_us"] = 1.0e6 * switching / blocks;
    state.counters["longest_switch_block_us"] = 1.0e6 * longest;
    state.counters["steady_block_us"] = 1.0e6 * steady / blocks;
}

void BM_ChainBellsSlope0 (benchmark::State& s) { chain (s, Load::bellsSlope0); }
void BM_ChainCutsAndShelves96dB (benchmark::State& s) { chain (s, Load::cutsAndShelves96); }
void BM_ChainFlatTopBells (benchmark::State& s) { chain (s, Load::flatTopBells); }
void BM_ChainFlatTopBells96dBChangingEveryBlock (benchmark::State& s) { chain (s, Load::flatTopBells96Changing); }
void BM_ChainSwitchOfLastBandAt192kHz (benchmark::State& s) { switchOfLastBand (s); }
} // namespace

BENCHMARK (BM_ChainBellsSlope0)->UseManualTime();
BENCHMARK (BM_ChainCutsAndShelves96dB)->UseManualTime();
BENCHMARK (BM_ChainFlatTopBells)->UseManualTime();
BENCHMARK (BM_ChainFlatTopBells96dBChangingEveryBlock)->UseManualTime();
BENCHMARK (BM_ChainSwitchOfLastBandAt192kHz)->Arg (16)->Arg (512)->UseManualTime();
