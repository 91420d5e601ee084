// Band-filter cost as a ratio to a plain scalar reference cascade, both timed in the same
// iterations (the machines here are noisy; the ratios hold). Targets: a static band filter at most
// 1.1 x the reference of its own section count, a band filter gliding every block at most 2 x. A
// single bell gliding its Q carries its resonance over (its states scale as it widens), a loop of
// its own.
#include "core/EqSetting.h"
#include "ReferenceCascade.h"
#include "engine/dsp/EqFilterSimple.h"

#include <benchmark/benchmark.h>


namespace
{
constexpr int blockSize = 512;
constexpr float sampleRate = 48000.0f;

int slopeIndexFor (int sections)
{
    switch (sections)
    {
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        case 6: return 4;
        case 8: return 5;
        default: return 0;
    }
}

enum class Glide
{
    none,
    frequency,
    q
};

void bandFilterAgainstReference (benchmark::State& state, Glide glide)
{
    const int numSections = (int) state.range (0);
    EqSetting band;
    band.on = true;
    band.enabled = true;
    band.type = EqSetting::Bell;
    band.gain = 6.0f;
    band.q = 1.0f;
    band.frequency = 1000.0f;
    band.dbOctave = slopeIndexFor (numSections);
    band.changed = true;

    EqFilterSimple<StateVariableFilterMultiChannelQuarl<2>> filter (band);
    filter.setSampleRate (sampleRate);
    ReferenceCascade reference (numSections);

    const auto input = makeNoiseBlock (blockSize);
    std::vector<float> left (input.size()), right (input.size());

    double filterTime = 0.0, referenceTime = 0.0;
    bool up = false;
    for (auto _ : state)
    {
        if (glide != Glide::none)
        {
            up = ! up;
            if (glide == Glide::frequency)
                band.frequency = up ? 1200.0f : 1000.0f;
            else
                band.q = up ? 4.0f : 1.0f;
            band.changed = true;
        }

        const auto times = timeAgainstReference ([&] (float* l, float* r, int n) { filter.processBuffer (l, r, n); },
                                                 reference, input, left, right);
        filterTime += times.candidate;
        referenceTime += times.reference;
        state.SetIterationTime (times.candidate);
    }

    state.counters["ratio"] = referenceTime > 0.0 ? filterTime / referenceTime : 0.0;
    state.counters["ref_ns_per_sample"] = 1.0e9 * referenceTime / ((double) state.iterations() * blockSize);
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

void BM_BandFilterStatic (benchmark::State& state) { bandFilterAgainstReference (state, Glide::none); }
void BM_BandFilterGliding (benchmark::State& state) { bandFilterAgainstReference (state, Glide::frequency); }
void BM_BandFilterGlidingQ (benchmark::State& state) { bandFilterAgainstReference (state, Glide::q); }
} // namespace

BENCHMARK (BM_BandFilterStatic)->ArgName ("sections")->Arg (1)->Arg (2)->Arg (3)->Arg (4)->Arg (6)->Arg (8)->UseManualTime();
BENCHMARK (BM_BandFilterGliding)->ArgName ("sections")->Arg (1)->Arg (2)->Arg (3)->Arg (4)->Arg (6)->Arg (8)->UseManualTime();
BENCHMARK (BM_BandFilterGlidingQ)->ArgName ("sections")->Arg (1)->UseManualTime();
