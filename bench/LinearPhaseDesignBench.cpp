// One redesign of a linear-phase filter as the designer thread runs it at its control rate while
// the user drags one band (sixteen bands sound): the band curve sampled and made a FIR matrix, then
// the matrix's spectra for the partitioned convolution. Each mode's designer must stay well inside
// its 10 ms period, or edits reach the sound late.
#include "core/EqSetting.h"
#include "engine/ProcessingMode.h"
#include "engine/dsp/LinearPhaseDesign.h"
#include "engine/dsp/PartitionedConvolver.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numBands = 16;

/** Sixteen bells across the band; with cross, every fourth on the mid (a FIR matrix with cross paths). */
std::array<EqSetting, numBands> sixteenBells (bool cross)
{
    std::array<EqSetting, numBands> bands;
    for (int i = 0; i < numBands; ++i)
    {
        auto& band = bands[(size_t) i];
        band.on = true;
        band.enabled = true;
        band.type = EqSetting::Bell;
        band.gain = i % 2 == 0 ? 4.0f : -3.0f;
        band.q = 1.0f;
        band.frequency = 20.0f * std::pow (9000.0f / 20.0f, (float) i / 15.0f);
        band.mode = cross && i % 4 == 0 ? EqSetting::Mid : EqSetting::Stereo;
    }
    return bands;
}

void redesign (benchmark::State& state)
{
    const auto mode = static_cast<ProcessingMode::Mode> (state.range (0));
    auto bands = sixteenBells (state.range (1) != 0);
    const auto half = ProcessingMode::halfFilterLength (mode, sampleRate);
    const auto partition = ProcessingMode::partitionSize (mode, sampleRate);

    LinearPhaseDesign design (numBands);
    design.prepare (sampleRate, half);
    FftwComplexFft fft (2 * partition);
    PartitionedConvolver::Filter filter;
    filter.resize (partition, (design.getLength() + partition - 1) / partition);

    using Clock = std::chrono::steady_clock;
    Clock::duration designTime {}, spectraTime {};
    bool up = false;
    for (auto _ : state)
    {
        up = ! up;
        bands[5].gain = up ? 2.0f : -2.0f; // one band dragged
        const auto start = Clock::now();
        design.takeBands (bands.data());
        design.design();
        const auto designed = Clock::now();
        const auto cross = design.hasCrossPaths();
        filter.set (fft, design.getResponse (LinearPhaseDesign::leftToLeft), cross ? design.getResponse (LinearPhaseDesign::rightToLeft) : nullptr,
                    cross ? design.getResponse (LinearPhaseDesign::leftToRight) : nullptr, design.getResponse (LinearPhaseDesign::rightToRight),
                    design.getLength());
        benchmark::ClobberMemory();
        designTime += designed - start;
        spectraTime += Clock::now() - designed;
    }

    // The two halves apart: the curve's sampling and FIR, and the convolution's spectra.
    const auto microseconds = [&state] (Clock::duration d) { return std::chrono::duration<double, std::micro> (d).count() / (double) state.iterations(); };
    state.counters["design_us"] = microseconds (designTime);
    state.counters["spectra_us"] = microseconds (spectraTime);
}
} // namespace

BENCHMARK (redesign)
    ->ArgsProduct ({ { ProcessingMode::linearPhaseLow, ProcessingMode::linearPhaseMedium, ProcessingMode::linearPhaseHigh }, { 0, 1 } })
    ->ArgNames ({ "mode", "cross" })
    ->Unit (benchmark::kMicrosecond);
