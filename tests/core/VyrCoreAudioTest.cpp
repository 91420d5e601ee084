/*
 * Drives VyrCore as a host would and checks what reaches its main outputs and its engine.
 * CoreFixture sets one bus layout, prepares the processor, then cuts whole signals into blocks,
 * writes each into a shared buffer at the channel indices the processor reports, and copies the
 * main outputs back. The tests cover routing in every accepted layout, the side chain reaching the
 * engine, sample-rate changes, block-length independence, the bypass crossfade, transport resets
 * and allocation-free blocks. Every fixture owns a temporary home, so settings written during a
 * test stay out of the real one.
 */
#include "../ScopedTemporaryHome.h"
#include "../AllocationCounting.h"
#include "../TransportPlayHead.h"
#include "../WhiteNoise.h"
#include "core/VyrCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
// One bus layout: main input and output channel counts, and side-chain channels, where 0 disables
// the side-chain bus.
struct Layout
{
    int mainIns, mainOuts, sideChain;

    // Lets SCOPED_TRACE name the layout when a check inside a loop fails.
    friend std::ostream& operator<< (std::ostream& os, const Layout& l)
    {
        return os << l.mainIns << " in, " << l.mainOuts << " out, side chain " << l.sideChain;
    }
};

// Nine layouts, one for each of the three main-bus shapes (stereo, mono to stereo, mono) crossed
// with each of the three side-chain widths 0, 1 and 2; the fixture expects setBusesLayout to
// accept every one.
constexpr Layout acceptedLayouts[] = {
    { 2, 2, 0 }, { 2, 2, 1 }, { 2, 2, 2 },
    { 1, 2, 0 }, { 1, 2, 1 }, { 1, 2, 2 },
    { 1, 1, 0 }, { 1, 1, 1 }, { 1, 1, 2 },
};

using Channels = std::vector<std::vector<float>>;

// Amplitude 0.5, phase from the sample index; for example, 1000 Hz at 48000 Hz repeats every 48
// samples.
std::vector<float> sine (int n, float hz, double rate)
{
    std::vector<float> v ((size_t) n);

    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate);

    return v;
}

/** A processor in one layout, driven as a host drives it. */
struct CoreFixture
{
    explicit CoreFixture (Layout l = { 2, 2, 0 }, double rate = 48000.0, int blockSize = 512)
        : layout (l)
    {
        auto buses = core.getBusesLayout();
        // canonicalChannelSet maps 1 to mono and 2 to stereo; input bus 1 is the side chain.
        buses.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (l.mainIns);
        buses.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (l.mainOuts);
        buses.inputBuses.getReference (1) = l.sideChain == 0 ? juce::AudioChannelSet::disabled()
                                                              : juce::AudioChannelSet::canonicalChannelSet (l.sideChain);
        // Only reported on failure, so a refused layout still runs on and its later checks show
        // what the processor did.
        EXPECT_TRUE (core.setBusesLayout (buses));
        prepare (rate, blockSize);
    }

    // The rate and block size are set before prepareToPlay, as a host does, so the processor reads
    // them during preparation.
    void prepare (double rate, int blockSize)
    {
        core.setRateAndBufferSizeDetails (rate, blockSize);
        core.prepareToPlay (rate, blockSize);
        // The buffer is as wide as the wider side and at least 8192 samples long, so run and tests
        // that wrap it can pass blocks longer than the announced size.
        buffer.setSize (juce::jmax (core.getTotalNumInputChannels(), core.getTotalNumOutputChannels()), juce::jmax (blockSize, 8192));
    }

    // Values are normalised 0 to 1 and go through the processor's parameter list, the way a host's
    // automation would.
    void set (const juce::String& id, float normalised) { core.getParameters()[core.params->getParameter (id)->getParameterIndex()]->setValueNotifyingHost (normalised); }

    /** Runs main (one vector per main input) and sideChain (one per side-chain channel, may be empty)
        in blocks of blockSize; returns the main outputs. */
    Channels run (const Channels& main, const Channels& sideChain, int blockSize, bool bypassed = false)
    {
        // Every main vector must have the same length as the first, and main must not be empty.
        const auto n = static_cast<int> (main.front().size());
        Channels out ((size_t) layout.mainOuts, std::vector<float> ((size_t) n));

        // The last block may be shorter: 4000 samples in blocks of 512 give seven full blocks and
        // one of 416.
        for (int start = 0; start < n; start += blockSize)
        {
            const auto length = juce::jmin (blockSize, n - start);

            if (buffer.getNumSamples() < length)
                buffer.setSize (buffer.getNumChannels(), length);

            // Wraps the buffer's own channel pointers with this block's length, so nothing is
            // copied and processing works in place.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), length);
            fill (block, main, sideChain, start, length);

            if (bypassed)
                core.processBlockBypassed (block, midi);
            else
                core.processBlock (block, midi);

            // The outputs are read from the same buffer at the indices the processor gives for
            // output bus 0, since processing overwrote the inputs there.
            for (int ch = 0; ch < layout.mainOuts; ++ch)
                std::copy (block.getReadPointer (core.getChannelIndexInProcessBlockBuffer (false, 0, ch)),
                           block.getReadPointer (core.getChannelIndexInProcessBlockBuffer (false, 0, ch)) + length,
                           out[(size_t) ch].begin() + start);
        }

        return out;
    }

    void fill (juce::AudioBuffer<float>& block, const Channels& main, const Channels& sideChain, int start, int length)
    {
        // Clearing first keeps the last block's output out of channels this block does not write,
        // and leaves missing side-chain channels silent.
        block.clear();

        for (int ch = 0; ch < layout.mainIns; ++ch)
            block.copyFrom (core.getChannelIndexInProcessBlockBuffer (true, 0, ch), 0, main[(size_t) ch].data() + start, length);

        // Takes only as many side-chain channels as both the layout and the given vectors have, so
        // tests can pass two channels to a mono side chain.
        for (int ch = 0; ch < layout.sideChain && ch < (int) sideChain.size(); ++ch)
            block.copyFrom (core.getChannelIndexInProcessBlockBuffer (true, 1, ch), 0, sideChain[(size_t) ch].data() + start, length);
    }

    /** Constant input until the start-up fade and the ramps are over. */
    void settle()
    {
        // 19200 samples is 400 ms at 48 kHz, run in blocks of 512 like a host.
        const Channels main ((size_t) layout.mainIns, std::vector<float> (19200, 0.1f));
        run (main, {}, 512);
    }

    ScopedTemporaryHome home;
    Layout layout;
    VyrCore core;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

//==============================================================================
TEST (VyrCoreAudio, RoutesEveryAcceptedLayout)
{
    for (const auto& layout : acceptedLayouts)
    {
        SCOPED_TRACE (testing::Message() << layout);
        CoreFixture f (layout);
        f.settle();

        // Seeds 1 and 2 make the two channels differ, so a swapped or mixed channel fails the
        // exact comparison below.
        Channels main { whiteNoise (4000, 1, 0.5f) };
        if (layout.mainIns == 2)
            main.push_back (whiteNoise (4000, 2, 0.5f));

        const Channels sideChain { sine (4000, 440.0f, 48000.0), sine (4000, 880.0f, 48000.0) };
        const auto out = f.run (main, sideChain, 512);

        ASSERT_EQ (out.size(), (size_t) layout.mainOuts);
        EXPECT_EQ (out[0], main[0]);

        if (layout.mainOuts == 2)
        {
            // With a mono input, mainIns - 1 is 0, so both outputs must equal the single input.
            EXPECT_EQ (out[1], main[(size_t) layout.mainIns - 1]) << "the mono input reaches both outputs";
        }
    }
}

TEST (VyrCoreAudio, EngineSeesTheRealSideChainInEveryLayout)
{
    for (const auto& layout : acceptedLayouts)
    {
        if (layout.sideChain == 0)
            continue;

        SCOPED_TRACE (testing::Message() << layout);
        CoreFixture f (layout);
        // The analyser bins read below come from the engine, and it is marked as having its editor
        // open for this test.
        f.core.engine->editorShowing = true;

        // Silence on the main input, a 1 kHz tone on the first side-chain channel only: the
        // analyser's input spectrum (dry plus side chain) shows the tone only if the engine got the
        // side-chain samples and not the copy of the main input.
        const Channels main ((size_t) layout.mainIns, std::vector<float> (24000, 0.0f));
        // The second side-chain channel is silent, and fill drops it for a one-channel side chain.
        const Channels sideChain { sine (24000, 1000.0f, 48000.0), std::vector<float> (24000, 0.0f) };
        f.run (main, sideChain, 512);

        const auto& analyser = f.core.engine->analyzers->getAnalyzer();
        auto loudestInput = 0;
        auto loudestOutput = 0.0;

        // Finds the loudest input bin, which must sit near 1 kHz, and the largest output
        // magnitude, which must stay 0 because the main input is silent.
        for (int k = 0; k < analyser.getBinCount(); ++k)
        {
            if (analyser.getInputBins()[k].magnitude > analyser.getInputBins()[loudestInput].magnitude)
                loudestInput = k;

            loudestOutput = std::max (loudestOutput, analyser.getOutputBins()[k].magnitude.load());
        }

        EXPECT_GT (analyser.getInputBins()[loudestInput].magnitude.load(), 0.0);
        EXPECT_NEAR (analyser.getInputBins()[loudestInput].frequency.load(), 1000.0, 10.0);
        EXPECT_EQ (loudestOutput, 0.0) << "the side chain is not mixed into the output";
    }
}

//==============================================================================
TEST (VyrCoreAudio, SampleRateChanges)
{
    struct Case
    {
        const char* name;
        double newRate;
        float expectedEngineRate;
        bool restartsFromSilence;
    };

    const Case cases[] = {
        { "48 kHz to 44.1 kHz without prepareToPlay", 44100.0, 44100.0f, true },
        { "a rate of 50 Hz is ignored", 50.0, 48000.0f, false },
        { "same rate again", 48000.0, 48000.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CoreFixture f;
        f.settle();
        EXPECT_EQ (f.core.engine->getSampleRate(), 48000.0f);

        // The rate changes between blocks with no new prepareToPlay; the first block after it
        // shows whether the engine restarted.
        f.core.setRateAndBufferSizeDetails (c.newRate, 512);
        const auto out = f.run ({ std::vector<float> (512, 0.5f), std::vector<float> (512, 0.5f) }, {}, 512);

        EXPECT_EQ (f.core.engine->getSampleRate(), c.expectedEngineRate);
        // After settle the output follows the input, so a first sample near zero means a restart
        // from silence, while a first sample near 0.5 means none.
        EXPECT_EQ (out[0][0] < 1.0e-3f, c.restartsFromSilence);
    }
}

TEST (VyrCoreAudio, PrepareToPlayHandsTheRateToTheEngineBeforeAnyBlock)
{
    CoreFixture f ({ 2, 2, 0 }, 96000.0, 256);
    EXPECT_EQ (f.core.engine->getSampleRate(), 96000.0f);

    f.prepare (44100.0, 512);
    EXPECT_EQ (f.core.engine->getSampleRate(), 44100.0f);
}

TEST (VyrCoreAudio, RateThatFloatCannotHoldDoesNotRestartTheRampsEveryBlock)
{
    for (const auto rate : { 44100.3, 88200.000001, 47999.99 })
    {
        SCOPED_TRACE (rate);
        // Each rate must change on conversion to float, for example 44100.3, so the engine's float
        // rate never equals the host's exactly.
        ASSERT_NE ((double) (float) rate, rate);
        CoreFixture f ({ 2, 2, 0 }, rate, 256);

        // One second of noise; the size_t cast truncates, so 44100.3 gives 44100 samples.
        const auto in = whiteNoise ((size_t) rate, 3, 0.5f);
        const auto out = f.run ({ in, in }, {}, 256);

        // After the start-up fade-in the output is the input again.
        const auto tail = out[0].size() - 256;
        EXPECT_TRUE (std::equal (out[0].begin() + (long) tail, out[0].end(), in.begin() + (long) tail));
    }
}

//==============================================================================
TEST (VyrCoreAudio, BlockLengthsDoNotChangeTheResult)
{
    struct Case
    {
        const char* name;
        int blockSize;
    };

    // Prepared for 64 samples.
    const Case cases[] = { { "1 sample", 1 }, { "64 samples", 64 }, { "1000 samples, longer than announced", 1000 }, { "0 samples in between", 0 } };

    for (const auto& layout : { Layout { 2, 2, 2 }, Layout { 1, 2, 1 }, Layout { 1, 1, 0 } })
    {
        SCOPED_TRACE (testing::Message() << layout);
        // The first case, one sample per block, becomes the reference that every other case must
        // match exactly.
        std::optional<Channels> reference;
        const Channels main { whiteNoise (9000, 4, 0.5f), whiteNoise (9000, 5, 0.5f) };
        const Channels sideChain { whiteNoise (9000, 6, 0.5f), whiteNoise (9000, 7, 0.5f) };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Each case gets a new processor, so the results differ only by how the same 9000
            // samples were cut into blocks.
            CoreFixture f (layout, 48000.0, 64);
            f.core.engine->editorShowing = true;
            f.set ("volume", 0.4f);

            Channels out;

            if (c.blockSize == 0)
            {
                // Alternate empty blocks with 64-sample blocks.
                juce::AudioBuffer<float> empty (f.buffer.getArrayOfWritePointers(), f.buffer.getNumChannels(), 0);
                Channels pieces ((size_t) layout.mainOuts);

                // 9000 samples give 140 pieces of 64 and a last one of 40, each preceded by a
                // zero-length block.
                for (int start = 0; start < 9000; start += 64)
                {
                    f.core.processBlock (empty, f.midi);
                    Channels mainPiece, scPiece;

                    for (const auto& ch : main)
                        mainPiece.emplace_back (ch.begin() + start, ch.begin() + juce::jmin (9000, start + 64));

                    for (const auto& ch : sideChain)
                        scPiece.emplace_back (ch.begin() + start, ch.begin() + juce::jmin (9000, start + 64));

                    const auto piece = f.run (mainPiece, scPiece, 64);

                    for (size_t ch = 0; ch < piece.size(); ++ch)
                        pieces[ch].insert (pieces[ch].end(), piece[ch].begin(), piece[ch].end());
                }

                out = pieces;
            }
            else
            {
                out = f.run (main, sideChain, c.blockSize);
            }

            for (const auto& ch : out)
                for (const auto x : ch)
                    ASSERT_TRUE (std::isfinite (x));

            // Exact equality: cutting the signal differently must not change a single sample.
            if (! reference)
                reference = out;
            else
                EXPECT_EQ (out, *reference);
        }
    }
}

//==============================================================================
TEST (VyrCoreAudio, HostBypassCrossfadesToTheInputAndBack)
{
    CoreFixture f;
    f.set ("volume", 0.25f); // -12 dB
    f.settle();

    // 10 ms (480 samples) from the output to the input, then the input exactly.
    const std::vector<float> one (1024, 1.0f);
    // From the processed 0.25 to the dry 1.0 over 480 samples: halfway, at sample 240, a linear
    // fade gives (0.25 + 1.0) / 2 = 0.625.
    const auto bypassed = f.run ({ one, one }, {}, 512, true);
    EXPECT_NEAR (bypassed[0][0], 0.25f, 0.01f);
    EXPECT_NEAR (bypassed[0][240], 0.625f, 0.01f);
    // From sample 481 on the bypassed output is exactly the input.
    EXPECT_TRUE (std::all_of (bypassed[0].begin() + 481, bypassed[0].end(), [] (float x) { return x == 1.0f; }));
    EXPECT_EQ (bypassed[1], bypassed[0]);

    // Back the same way: the bands ran on, nothing restarts.
    const auto resumed = f.run ({ one, one }, {}, 512);
    EXPECT_NEAR (resumed[0][0], 1.0f, 0.01f);
    EXPECT_NEAR (resumed[0][240], 0.625f, 0.01f);
    // After 1024 samples the fade back is long over, so the last sample is the processed level
    // again.
    EXPECT_EQ (resumed[0].back(), 0.25f);
}

TEST (VyrCoreAudio, BypassedBlocksInLinearPhaseKeepTheLatencyTheHostWasTold)
{
    CoreFixture f;
    // This processing value is set before prepare, so the latency the host is told below is that
    // of the new mode.
    f.set ("processing", 1.0f / 3.0f);
    f.prepare (48000.0, 512);
    const auto latency = f.core.getLatencySamples();
    ASSERT_EQ (latency, 141);

    std::vector<float> impulse (1024, 0.0f);
    impulse[100] = 1.0f;
    // Bypassed, the impulse at 100 must come out only delayed: 1 at 100 + latency and 0 in every
    // other of the 1024 samples.
    const auto bypassed = f.run ({ impulse, impulse }, {}, 512, true);

    for (const auto& channel : bypassed)
    {
        EXPECT_EQ (channel[(size_t) (100 + latency)], 1.0f);
        EXPECT_EQ (std::count (channel.begin(), channel.end(), 0.0f), 1023) << "the dry signal only delayed";
    }
}

TEST (VyrCoreAudio, TransportStartResetsTheEngineOnce)
{
    struct Step
    {
        bool playing;
        bool expectReset;
    };

    // A reset is expected only where the transport goes from stopped to playing, not while it
    // keeps playing or stops.
    const Step steps[] = { { false, false }, { true, true }, { true, false }, { false, false }, { true, true } };

    CoreFixture f;
    TransportPlayHead playHead;
    f.core.setPlayHead (&playHead);
    f.core.engine->editorShowing = true;
    f.settle();

    const std::vector<float> loud (256, 0.5f), silence (256, 0.0f);

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (i);
        // A loud block first makes the output peak non-zero, so a zero after the silent block can
        // only come from a reset.
        f.run ({ loud, loud }, {}, 256);
        ASSERT_GT (f.core.engine->outputPeaks[0].getPeak(), 0.0f);

        playHead.playing = steps[i].playing;
        f.run ({ silence, silence }, {}, 256);
        EXPECT_EQ (f.core.engine->outputPeaks[0].getPeak() == 0.0f, steps[i].expectReset);
    }

    // The play head is destroyed before the fixture, so the processor must not keep its pointer.
    f.core.setPlayHead (nullptr);
}

TEST (VyrCoreAudio, ProcessBlockDoesNotAllocateAfterPrepareToPlay)
{
    {
        // Proves the counter sees allocations at all, or a zero below would prove nothing.
        ScopedAllocationCount counter;
        auto v = std::make_unique<int> (1);
        EXPECT_GT (counter.count(), 0) << "the counter itself works";
    }

    for (const auto& layout : { Layout { 2, 2, 2 }, Layout { 1, 2, 1 }, Layout { 1, 1, 1 } })
    {
        SCOPED_TRACE (testing::Message() << layout);
        CoreFixture f (layout, 96000.0, 256);
        f.core.engine->editorShowing = true;
        // Turns on one more processing path for the counted blocks to take.
        f.set ("middleSideVolumeEnabled", 1.0f);

        // Input ready before counting.
        juce::AudioBuffer<float> block (f.buffer.getArrayOfWritePointers(), f.buffer.getNumChannels(), 256);
        const auto in = whiteNoise (256, 9, 0.5f);

        ScopedAllocationCount counter;

        for (int i = 0; i < 100; ++i)
        {
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, in.data(), 256);

            f.core.processBlock (block, f.midi);
        }

        // A block longer than announced, in pieces.
        juce::AudioBuffer<float> longBlock (f.buffer.getArrayOfWritePointers(), f.buffer.getNumChannels(), 1000);
        f.core.processBlock (longBlock, f.midi);

        // Covers the 100 regular blocks and the long one together.
        EXPECT_EQ (counter.count(), 0);
    }
}

TEST (VyrCoreAudio, LinearPhaseBlocksDoNotAllocateThroughEditsSwitchesAndBypass)
{
    // The designer thread allocates what a mode needs; the audio thread only takes it over.
    CoreFixture f ({ 2, 2, 0 }, 48000.0, 256);
    // Set before prepare, so this mode's buffers exist before the first counted block.
    f.set ("processing", 2.0f / 3.0f);
    f.prepare (48000.0, 256);
    juce::AudioBuffer<float> block (f.buffer.getArrayOfWritePointers(), f.buffer.getNumChannels(), 256);
    const auto in = whiteNoise (256, 5, 0.5f);
    f.set ("Eq00BandOn", 1.0f);
    int allocations = 0;

    for (int i = 0; i < 400; ++i)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, in.data(), 256);

        // The gain moves each block, between 0.4 and 0.6, so the filter is designed anew all the
        // time.
        f.set ("Eq00BandGain", 0.5f + 0.1f * std::sin (0.1f * (float) i));
        // Switches to another mode at block 100 and back at block 250, while blocks keep running.
        if (i == 100)
            f.set ("processing", 1.0f); // high, built by the designer meanwhile
        if (i == 250)
            f.set ("processing", 0.0f);

        // Only the blocks are counted: a parameter change made here (not by the host's audio
        // thread) records undo history.
        {
            ScopedAllocationCount counter;
            // Every 50th block, starting at the eighth, runs bypassed, so the counted blocks pass
            // in and out of bypass.
            if (i % 50 == 7)
                f.core.processBlockBypassed (block, f.midi);
            else
                f.core.processBlock (block, f.midi);
            allocations += counter.count();
        }

        // Gives the designer thread time to deliver what each edit and mode needs.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    EXPECT_EQ (allocations, 0);
}

TEST (VyrCoreAudio, BandsThatTurnDynamicAfterPrepareToPlayDoNotAllocate)
{
    // Any band can turn dynamic through automation at any block; what its dynamic path reads must
    // exist from prepareToPlay on: flat-top bells (shelves and correction bells) and shelves.
    CoreFixture f ({ 2, 2, 0 }, 48000.0, 256);
    const auto in = whiteNoise (256, 4, 0.5f);
    juce::AudioBuffer<float> block (f.buffer.getArrayOfWritePointers(), f.buffer.getNumChannels(), 256);
    // Bands cycle through these three types: b % 3 gives 0, 1, 2, 0 and so on.
    const float types[] = { 0.0f, 1.0f / 7.0f, 3.0f / 7.0f }; // bell, low shelf, high shelf

    for (int b = 0; b < 16; ++b)
    {
        const auto prefix = "Eq" + juce::String (b).paddedLeft ('0', 2);
        f.set (prefix + "BandOn", 1.0f);
        f.set (prefix + "BandType", types[b % 3]);
        f.set (prefix + "BandOctave", (float) (b % 6) / 5.0f);
        f.set (prefix + "BandQ", 0.9f);
        f.set (prefix + "BandGain", 0.6f);
        // Frequencies spread from 0.2 for band 0 to 0.8 for band 15.
        f.set (prefix + "BandFrequency", 0.2f + 0.04f * (float) b);
        f.set (prefix + "BandDynamicEnabled", 1.0f);
    }

    ScopedAllocationCount counter;
    for (int i = 0; i < 50; ++i)
    {
        // Automated gains: the tables are built anew.
        for (auto& band : f.core.engine->eqSettings)
        {
            band.gain = (float) (i % 7) - 3.0f;
            band.changed = true;
        }
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, in.data(), 256);
        f.core.processBlock (block, f.midi);
    }

    EXPECT_EQ (counter.count(), 0);
    // Checks that every band really did turn dynamic, so the counted blocks went through the
    // dynamic path.
    EXPECT_TRUE (std::all_of (f.core.engine->eqSettings.begin(), f.core.engine->eqSettings.end(),
                              [] (const EqSetting& band) { return band.dynamicEnabled; }));
}
} // namespace
