// Band-chain cost, stereo at 48 kHz in 512-sample blocks. Where a reference applies, the ratio is to
// the plain scalar cascade of the same section count, timed in the same iterations. Targets: 16 bells
// at slope 0 at most 0.5 x the 16-section reference; 16 bands at 96 dB/octave at least 60 x realtime.
#include "ReferenceCascade.h"
#include "core/EqSetting.h"
#include "engine/dsp/EqFilterAdvanced.h"
#include "engine/dsp/VyrParametricEq.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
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

void BM_ChainBellsSlope0 (benchmark::State& s) { chain (s, Load::bellsSlope0); }
void BM_ChainCutsAndShelves96dB (benchmark::State& s) { chain (s, Load::cutsAndShelves96); }
void BM_ChainFlatTopBells (benchmark::State& s) { chain (s, Load::flatTopBells); }
void BM_ChainFlatTopBells96dBChangingEveryBlock (benchmark::State& s) { chain (s, Load::flatTopBells96Changing); }
} // namespace

BENCHMARK (BM_ChainBellsSlope0)->UseManualTime();
BENCHMARK (BM_ChainCutsAndShelves96dB)->UseManualTime();
BENCHMARK (BM_ChainFlatTopBells)->UseManualTime();
BENCHMARK (BM_ChainFlatTopBells96dBChangingEveryBlock)->UseManualTime();
