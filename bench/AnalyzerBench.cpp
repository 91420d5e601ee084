/*
 * Times two per-block analysis costs on one fixed 512-sample block that every iteration reuses.
 * The first is the FFT analyser with the same signal on all six input pointers. The second is the
 * loudness meter together with five peak meters. Both report samples as items.
 */
#include "engine/dsp/FFTAnalyzerKiss.h"
#include "engine/dsp/PeakMeter.h"
#include "engine/dsp/VyrLufs.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;

std::vector<float> noiseBlock()
{
    std::vector<float> x (blockSize);
    // The signal is deterministic rather than random, so every run measures the same data; sample
    // 2, for example, is sin(1.48).
    for (size_t j = 0; j < x.size(); ++j)
        x[j] = static_cast<float> (std::sin (0.37 * static_cast<double> (j * j)));
    return x;
}
} // namespace

// The analyser's share of a 512-sample block at 48 kHz, frames included (one per eight blocks).
static void analyzerBlock (benchmark::State& state)
{
    FFTAnalyzerKiss analyzer;
    analyzer.setSampleRate (48000.0);
    const auto x = noiseBlock();
    const FFTAnalyzerKiss::BlockInput input { x.data(), x.data(), x.data(), x.data(), x.data(), x.data() };

    for (auto _ : state)
    {
        analyzer.pushBlock (input, blockSize, true);
        // Reading a bin's magnitude keeps the analyser's work from being optimised away.
        benchmark::DoNotOptimize (analyzer.getInputBins()[1].magnitude.load());
    }

    // Counting samples as items turns the throughput into samples per second.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (analyzerBlock);

// K-weighting, loudness windows and five peak meters for one 512-sample block.
static void loudnessAndPeaksBlock (benchmark::State& state)
{
    VyrLufs lufs;
    lufs.setSampleRate (48000.0f);
    PeakMeter peaks[5];
    for (auto& p : peaks)
        p.setSampleRate (48000.0f);

    const auto x = noiseBlock();

    for (auto _ : state)
    {
        lufs.processBlock (x.data(), x.data(), blockSize, true);
        for (auto& p : peaks)
            p.processBlock (x.data(), blockSize, true);
        benchmark::DoNotOptimize (lufs.getMeanSquare (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (loudnessAndPeaksBlock);
