/*
 * Renders a whole processor over a -20 dBFS 1 kHz tone, either plainly or after a transport start,
 * a bypassed block or a reset(), then steps band 0's gain or frequency a few blocks later. It
 * checks that the largest second difference from the step on is no worse than in the plain run.
 * Each render builds its own core and play head, so no state passes between runs. The test works
 * out the step sample from the same block counts that render uses.
 */
#include "../ScopedTemporaryHome.h"
#include "../SignalMeasures.h"
#include "../TransportPlayHead.h"
#include "core/VyrCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The processor resets the engine when the transport starts; a host may also reset it or bypass a
// block. A band change right after that must glide as it does without them: a reset clears states,
// not the designs.
namespace
{
constexpr double rate = 48000.0;

enum class Event
{
    none,
    transportStart,
    bypassedBlock,
    reset
};

const char* nameOf (Event e)
{
    switch (e)
    {
        case Event::transportStart: return "transport start";
        case Event::bypassedBlock: return "bypassed block";
        case Event::reset: return "reset()";
        case Event::none: break;
    }
    return "none";
}

struct GlideStep
{
    const char* name;
    float toGain, toHz;
};

/** Silence while stopped, then the event and a -20 dBFS 1 kHz tone; a few blocks later band 0 (a
    bell, Q 2, +12 dB at 1 kHz) steps. Returns the left output. */
std::vector<float> render (Event event, const GlideStep& step, int blockSize)
{
    VyrCore core;
    TransportPlayHead playHead;
    core.setPlayHead (&playHead);
    core.setRateAndBufferSizeDetails (rate, blockSize);
    core.prepareToPlay (rate, blockSize);

    auto& band = core.engine->eqSettings.getReference (0);
    band.setType (EqSetting::Bell);
    band.on = band.enabled = true;
    band.frequency = 1000.0f;
    band.gain = 12.0f;
    band.q = 2.0f;
    band.changed = true;

    // Silent past the start-up fade-in.
    const int silentBlocks = std::max (2, 9600 / blockSize);
    // For example, blocks of 64 give 150 silent blocks, the step at block 214 and 342 blocks in
    // all; blocks of 2048 give 4, 6 and 10.
    const int stepBlock = silentBlocks + std::max (2, 4096 / blockSize);
    const int numBlocks = stepBlock + std::max (2, 8192 / blockSize);

    juce::AudioBuffer<float> block (core.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out ((size_t) (numBlocks * blockSize));
    // Every run but the transport-start one plays from the first block. That run stays stopped
    // until silentBlocks, so it alone sees a stopped-to-playing edge.
    playHead.playing = event != Event::transportStart;

    for (int b = 0; b < numBlocks; ++b)
    {
        block.clear();
        if (b >= silentBlocks)
            for (int i = 0; i < blockSize; ++i)
            {
                const int t = (b - silentBlocks) * blockSize + i;
                const auto x = 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) t / rate);
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

        // The event fires before processBlock of the first tone block, so it comes just ahead of
        // the first tone samples.
        if (b == silentBlocks)
        {
            if (event == Event::transportStart)
                playHead.playing = true;
            else if (event == Event::reset)
                core.reset();
            else if (event == Event::bypassedBlock)
            {
                // The bypassed call gets its own silent buffer, so the tone in block is still
                // processed normally in the same iteration.
                juce::AudioBuffer<float> silence (core.getTotalNumInputChannels(), blockSize);
                silence.clear();
                core.processBlockBypassed (silence, midi);
            }
        }

        // The band is edited before this block is processed, so the new design sounds from sample
        // stepBlock * blockSize.
        if (b == stepBlock)
        {
            band.gain = step.toGain;
            band.frequency = step.toHz;
            band.changed = true;
        }

        core.processBlock (block, midi);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + blockSize, out.begin() + b * blockSize);
    }

    // core is declared before playHead, so playHead is destroyed first; detaching it here means
    // the core never holds a pointer to a destroyed play head.
    core.setPlayHead (nullptr);
    return out;
}
} // namespace

TEST (TransportGlideTest, AStepAfterTransportStartBypassOrResetIsNoHarderThanWithoutThem)
{
    const ScopedTemporaryHome home; // the processors install their factory presets once, there
    const GlideStep steps[] = { { "gain +12 to -12 dB", -12.0f, 1000.0f }, { "frequency 1 to 2 kHz", 12.0f, 2000.0f } };

    for (const auto& step : steps)
        for (const int blockSize : { 64, 512, 2048 })
        {
            const auto reference = render (Event::none, step, blockSize);
            // This mirrors render's stepBlock * blockSize, one sample earlier, so the difference
            // that spans the step's first sample is counted.
            const auto stepStart = (size_t) ((std::max (2, 9600 / blockSize) + std::max (2, 4096 / blockSize)) * blockSize - 1);
            const auto clickWithout = largestSecondDifference (reference, stepStart, reference.size());

            for (const auto event : { Event::transportStart, Event::bypassedBlock, Event::reset })
            {
                SCOPED_TRACE (testing::Message() << step.name << " after " << nameOf (event) << ", blocks of " << blockSize);
                const auto out = render (event, step, blockSize);
                const auto click = largestSecondDifference (out, stepStart, out.size());
                // The 5 % slack and the absolute 1e-4 floor keep a near-silent reference click
                // from failing on tiny numeric differences.
                EXPECT_LE (click, clickWithout * 1.05f + 1.0e-4f) << "without: " << clickWithout;
            }
        }
}
