#include "../tests/core/BareProcessor.h"

#include "core/Params.h"
#include "engine/EqEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// EqEngine::process on a stereo block at 48 kHz; Arg = block size in samples, arg 1 = editor
// showing (meters and analyser fed), arg 2 = active bands (bells at slope 0, +-4 dB). Items are
// samples per channel.
static void eqEngineProcess (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    juce::ScopedJuceInitialiser_GUI juce;
    BareProcessor processor;
    Params params { processor };
    EqEngine engine { params };
    engine.setSampleRate (48000.0f);
    engine.prepare (blockSize, 48000.0);
    engine.reset();
    engine.editorShowing = state.range (1) != 0;

    for (int i = 0; i < (int) state.range (2) && i < engine.eqSettings.size(); ++i)
    {
        auto& band = engine.eqSettings.getReference (i);
        band.setType (EqSetting::Bell);
        band.on = band.enabled = true;
        band.dbOctave = 0;
        band.frequency = 40.0f * std::pow (1.45f, (float) i);
        band.gain = i % 2 == 0 ? 4.0f : -4.0f;
        band.q = 1.0f;
        band.changed = true;
    }

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

    for (size_t j = 0; j < left.size(); ++j)
    {
        left[j] = 0.5f * static_cast<float> (std::sin (0.37 * static_cast<double> (j * j)));
        right[j] = 0.5f * static_cast<float> (std::cos (0.21 * static_cast<double> (j * j)));
    }

    // Past the start-up fade-in, the gains are exactly 1 and the in-place blocks keep their level.
    for (int done = 0; done < 24000; done += blockSize)
    {
        auto l = left, r = right;
        engine.process (l.data(), r.data(), nullptr, nullptr, blockSize);
    }

    for (auto _ : state)
    {
        engine.process (left.data(), right.data(), nullptr, nullptr, blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (eqEngineProcess)->ArgsProduct ({ { 64, 512 }, { 0, 1 }, { 0, 16 } })->ArgNames ({ "block", "editor", "bands" });
