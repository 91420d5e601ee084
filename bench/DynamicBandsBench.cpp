// Dynamic-band cost: the detector stage plus the band chain, stereo at 48 kHz, as the engine runs
// them. Targets: 16 dynamic flat-top bells at 96 dB/octave at least 5 x realtime; a dynamic flat-top
// band whose gain is automated every 64-sample block never takes more than 25 % of a block's duration.
// Counters: realtime factor (audio seconds per CPU second) and the longest block in % of its duration,
// both from the thread's CPU time, so that preemption on a busy machine does not count as work.
#include "core/EqSetting.h"
#include "engine/dsp/EqDynamicProcessor.h"
#include "engine/dsp/EqFilterAdvanced.h"
#include "engine/dsp/VyrParametricEq.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;

/** Band records, detectors and band chain wired as in the engine. */
struct DynamicChain
{
    std::vector<EqSetting> bands;
    EqDynamicProcessor dynamics;
    VyrParametricEq<EqFilterAdvanced> chain;
    std::vector<float> left, right;
    int blockSize;

    DynamicChain (int numBands, int block, int slope, float q)
        : bands ((size_t) numBands), dynamics (bands.data(), numBands), chain (bands.data(), numBands),
          left ((size_t) block), right ((size_t) block), blockSize (block)
    {
        for (int i = 0; i < numBands; ++i)
        {
            auto& b = bands[(size_t) i];
            b.setType (EqSetting::Bell);
            b.on = b.enabled = true;
            b.frequency = 60.0f * std::pow (1.4f, (float) i);
            b.gain = i % 2 == 0 ? 3.0f : -3.0f;
            b.q = q;
            b.dbOctave = slope;
            b.dynamicEnabled = true;
            b.dynamicAutoThreshold = true;
            b.dynamicRange = i % 2 == 0 ? -12.0f : 12.0f;
            b.dynamicAttackSec = 0.01f;
            b.dynamicReleaseSec = 0.1f;
            b.dynamicDirty = true;
            b.changed = true;
        }

        chain.prepare (block);
        chain.setSampleRate (sampleRate);
        dynamics.prepare (block, sampleRate);
        dynamics.setSampleRate (sampleRate);
        std::vector<float*> gainBuffers;
        for (int i = 0; i < numBands; ++i)
            gainBuffers.push_back (dynamics.getBand (i).getGainBuffer());
        chain.setGainBuffers (gainBuffers.data());
    }

    void fill (std::minstd_rand& random)
    {
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = noise (random);
            right[(size_t) i] = noise (random);
        }
    }

    void process()
    {
        dynamics.processBuffer (left.data(), right.data(), nullptr, nullptr, blockSize);
        chain.processBuffer (left.data(), right.data(), blockSize);
    }
};

double threadSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Runs the chain, timing every block; gainStep > 0 automates band 0's gain by that step per block. */
void runTimed (benchmark::State& state, DynamicChain& c, float gainStep)
{
    std::minstd_rand random (7);
    for (int i = 0; i < 200; ++i) // tables built, envelopes settled
    {
        c.fill (random);
        c.process();
    }

    std::vector<double> times;
    times.reserve (1u << 20);
    double busySeconds = 0.0, longest = 0.0;
    long blocks = 0;
    float gain = 0.0f;
    for (auto _ : state)
    {
        c.fill (random);
        if (gainStep > 0.0f)
        {
            gain = gain + gainStep > 12.0f ? -12.0f : gain + gainStep;
            c.bands[0].setGain (gain);
        }

        const double start = threadSeconds();
        c.process();
        const double seconds = threadSeconds() - start;
        busySeconds += seconds;
        longest = std::max (longest, seconds);
        if (times.size() < times.capacity())
            times.push_back (seconds);
        ++blocks;
        benchmark::DoNotOptimize (c.left.data());
    }

    const double blockSeconds = c.blockSize / (double) sampleRate;
    state.counters["realtime_x"] = (double) blocks * blockSeconds / busySeconds;
    state.counters["longest_block_pct"] = 100.0 * longest / blockSeconds;
    if (! times.empty())
    {
        // The longest block is easily a preemption artefact on a loaded machine; the 99.9th
        // percentile shows what the processing itself needs.
        auto p999 = times.begin() + (std::ptrdiff_t) ((double) (times.size() - 1) * 0.999);
        std::nth_element (times.begin(), p999, times.end());
        state.counters["p99.9_block_pct"] = 100.0 * *p999 / blockSeconds;
    }
}
} // namespace

static void BM_SixteenDynamicBells (benchmark::State& state)
{
    DynamicChain c (16, 512, 0, 1.0f);
    runTimed (state, c, 0.0f);
}
BENCHMARK (BM_SixteenDynamicBells)->Unit (benchmark::kMicrosecond);

// Arg: band Q x 10. At Q 2 and below a dynamic flat top runs without its correction bells.
static void BM_SixteenDynamicFlatTopBells96 (benchmark::State& state)
{
    DynamicChain c (16, 512, 5, (float) state.range (0) / 10.0f);
    runTimed (state, c, 0.0f);
}
BENCHMARK (BM_SixteenDynamicFlatTopBells96)->Arg (10)->Arg (40)->Unit (benchmark::kMicrosecond);

// Arg: band Q x 10; the gain moves by 0.1 dB every 64-sample block (tables rebuilt every block).
static void BM_DynamicFlatTopGainAutomation64 (benchmark::State& state)
{
    DynamicChain c (1, 64, 5, (float) state.range (0) / 10.0f);
    c.bands[0].dynamicRange = -36.0f; // the widest table
    runTimed (state, c, 0.1f);
}
BENCHMARK (BM_DynamicFlatTopGainAutomation64)->Arg (10)->Arg (40)->Unit (benchmark::kMicrosecond);
