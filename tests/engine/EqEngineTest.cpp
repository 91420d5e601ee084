#include "../core/BareProcessor.h"
#include "../WhiteNoise.h"

#include "core/Params.h"
#include "engine/EqEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <malloc.h>
#include <vector>

namespace
{
/** An engine on its own parameters, prepared for one rate and block size. */
struct EngineFixture
{
    explicit EngineFixture (float rate = 48000.0f, int blockSize = 512)
        : sampleRate (rate)
    {
        engine.setSampleRate (rate);
        engine.prepare (blockSize, rate);
        engine.reset();
    }

    /** Sets a parameter by its plain value, as automation does (the engine hears it at once). */
    void set (const juce::String& id, float plainValue)
    {
        auto* p = params.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    /** Processes left/right (the same vector for mono) in blocks of blockSize. */
    void run (std::vector<float>& left, std::vector<float>& right, int blockSize, bool mono = false)
    {
        const auto n = static_cast<int> (left.size());

        for (int start = 0; start < n; start += blockSize)
        {
            const auto length = std::min (blockSize, n - start);
            engine.process (left.data() + start, mono ? left.data() + start : right.data() + start, nullptr, nullptr, length);
        }
    }

    /** Runs a constant stereo signal for samples, returning the output. */
    std::pair<std::vector<float>, std::vector<float>> runConstant (float l, float r, int samples, int blockSize = 512)
    {
        std::vector<float> left ((size_t) samples, l), right ((size_t) samples, r);
        run (left, right, blockSize);
        return { left, right };
    }

    /** Lets every ramp and the start-up fade-in settle (a ramp from 0 to +12 dB takes 0.4 s). */
    void settle() { runConstant (0.1f, 0.1f, (int) (0.45f * sampleRate)); }

    float sampleRate;
    BareProcessor processor;
    Params params { processor };
    EqEngine engine { params };
};

/** First index from which every sample of v equals value, or -1. */
int settledFrom (const std::vector<float>& v, float value)
{
    auto index = static_cast<int> (v.size());

    while (index > 0 && v[(size_t) index - 1] == value)
        --index;

    return index == static_cast<int> (v.size()) ? -1 : index;
}

//==============================================================================
TEST (EqEngine, PassesAudioBitExactWhenBypassedOrWithEverythingNeutral)
{
    struct Case
    {
        const char* name;
        bool bypass, mono, settleFirst;
    };

    const Case cases[] = {
        { "bypassed stereo, from the first sample", true, false, false },
        { "bypassed mono, from the first sample", true, true, false },
        { "neutral stereo after the start-up fade", false, false, true },
        { "neutral mono after the start-up fade", false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineFixture f;
        f.set ("bypass", c.bypass ? 1.0f : 0.0f);

        if (c.settleFirst)
            f.settle();

        const auto inLeft = whiteNoise (3000, 1, 0.5f), inRight = whiteNoise (3000, 2, 0.5f);
        auto left = inLeft, right = inRight;
        f.run (left, right, 256, c.mono);

        EXPECT_EQ (left, inLeft);

        if (! c.mono)
        {
            EXPECT_EQ (right, inRight);
        }
    }
}

TEST (EqEngine, BypassCrossfadesFreezesTheVolumeRampAndTheOutputAfterwardsContinuesFromIt)
{
    EngineFixture f;
    f.settle();
    f.set ("volume", 0.0f);
    f.runConstant (1.0f, 1.0f, 2400); // half way down: gain 0.5
    f.set ("bypass", 1.0f);

    // 10 ms (480 samples) from the output to the input, then the input exactly.
    const auto bypassed = f.runConstant (1.0f, 1.0f, 10000);
    const int passesFrom = settledFrom (bypassed.first, 1.0f);
    EXPECT_GE (passesFrom, 470);
    EXPECT_LE (passesFrom, 481);
    EXPECT_NEAR (bypassed.first[0], 0.5f, 0.01f);
    EXPECT_NEAR (bypassed.first[240], 0.75f, 0.01f);

    // Back from the input to the output, whose volume ramp goes on from 0.5 (600 steps of 1/4800 on).
    f.set ("bypass", 0.0f);
    const auto resumed = f.runConstant (1.0f, 1.0f, 601);
    EXPECT_NEAR (resumed.first[0], 1.0f, 0.01f);
    EXPECT_NEAR (resumed.first[600], 0.5f - 601.0f / 4800.0f, 2.0f / 4800.0f);
}

TEST (EqEngine, PolarityInvertsExactly)
{
    for (const auto mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono" : "stereo");
        EngineFixture f;
        f.set ("phase", 1.0f);
        f.settle();

        const auto inLeft = whiteNoise (2000, 3, 0.5f), inRight = whiteNoise (2000, 4, 0.5f);
        auto left = inLeft, right = inRight;
        f.run (left, right, 128, mono);

        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (left[i], -inLeft[i]) << i;

            if (! mono)
            {
                ASSERT_EQ (right[i], -inRight[i]) << i;
            }
        }
    }
}

//==============================================================================
TEST (EqEngine, GlobalParametersFollowTheirGainLaws)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> parameters;
        float expectedLeft, expectedRight; ///< for the input left 0.5, right 0.25
    };

    const Case cases[] = {
        { "defaults are unity", {}, 0.5f, 0.25f },
        { "volume 1 is +12 dB", { { "volume", 1.0f } }, 2.0f, 1.0f },
        { "volume 0.25 is -12 dB", { { "volume", 0.25f } }, 0.125f, 0.0625f },
        { "volume 0 is silence", { { "volume", 0.0f } }, 0.0f, 0.0f },
        { "pan right silences the left", { { "pan", 1.0f } }, 0.0f, 0.25f },
        { "pan left silences the right", { { "pan", 0.0f } }, 0.5f, 0.0f },
        { "pan 0.75 halves the left", { { "pan", 0.75f } }, 0.25f, 0.25f },
        { "pan a hair off centre counts as centre", { { "pan", 0.5f + 1.0e-7f } }, 0.5f, 0.25f },
        { "mid/side at unity", { { "middleSideVolumeEnabled", 1.0f } }, 0.5f, 0.25f },
        { "side off leaves the mid on both", { { "middleSideVolumeEnabled", 1.0f }, { "sideVolume", 0.0f } }, 0.375f, 0.375f },
        { "mid off leaves the side", { { "middleSideVolumeEnabled", 1.0f }, { "middleVolume", 0.0f } }, 0.125f, -0.125f },
        { "mid +12 dB", { { "middleSideVolumeEnabled", 1.0f }, { "middleVolume", 1.0f } }, 1.625f, 1.375f },
        { "mid/side ignores the pan", { { "middleSideVolumeEnabled", 1.0f }, { "pan", 1.0f } }, 0.5f, 0.25f },
        { "volume and polarity together", { { "volume", 1.0f }, { "phase", 1.0f } }, -2.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineFixture f;

        for (const auto& [id, value] : c.parameters)
            f.set (id, value);

        f.settle();
        const auto [left, right] = f.runConstant (0.5f, 0.25f, 64);
        EXPECT_NEAR (left.back(), c.expectedLeft, 1.0e-6f);
        EXPECT_NEAR (right.back(), c.expectedRight, 1.0e-6f);
    }
}

TEST (EqEngine, RampsMoveAFullRangeStepIn100Milliseconds)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> before; ///< each followed by a settle
        std::vector<std::pair<const char*, float>> after;
        bool watchLeft;
        float from, to;
        float seconds; ///< time of the glide
    };

    const Case cases[] = {
        { "volume unity to silence", {}, { { "volume", 0.0f } }, true, 1.0f, 0.0f, 0.1f },
        { "volume unity to +12 dB", {}, { { "volume", 1.0f } }, true, 1.0f, 4.0f, 0.3f },
        { "pan centre to right", {}, { { "pan", 1.0f } }, true, 1.0f, 0.0f, 0.05f },
        { "mid/side on pulls the balance back to centre",
          { { "middleSideVolumeEnabled", 1.0f }, { "middleSideVolumeEnabled", 0.0f }, { "pan", 1.0f } },
          { { "middleSideVolumeEnabled", 1.0f } }, true, 0.0f, 1.0f, 0.05f },
        { "side gain unity to zero (right of an input 1, 0)",
          { { "middleSideVolumeEnabled", 1.0f } }, { { "sideVolume", 0.0f } }, false, 0.0f, 0.5f, 0.1f },
    };

    for (const auto rate : { 44100.0f, 48000.0f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << rate);
            EngineFixture f (rate);

            f.settle();

            for (const auto& [id, value] : c.before)
            {
                f.set (id, value);
                f.settle();
            }

            for (const auto& [id, value] : c.after)
                f.set (id, value);

            const auto glide = (int) std::lround (c.seconds * rate);
            const auto [left, right] = f.runConstant (1.0f, 0.0f, 2 * glide);
            const auto& watched = c.watchLeft ? left : right;
            const auto ends = settledFrom (watched, c.to);

            EXPECT_NEAR (ends, glide, std::max (2, glide / 1000)); // the step is summed in float
            // Linear: half way there at half the time.
            EXPECT_NEAR (watched[(size_t) glide / 2 - 1], (c.from + c.to) * 0.5f, 0.002f * std::abs (c.to - c.from));
        }
    }
}

TEST (EqEngine, OutputFadesInOnlyWhereOldStateCouldClick)
{
    struct Case
    {
        const char* name;
        bool soundFirst, resetFirst;
        bool fades;
    };
    // Filters that sounded at the old rate hold states that would click at the new one; fresh or
    // reset ones hold nothing, and the output starts at full level.
    const Case cases[] = {
        { "rate change while running", true, false, true },
        { "rate change after a reset", true, true, false },
        { "fresh engine", false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineFixture f (48000.0f);
        f.set ("volume", 0.25f);
        if (c.soundFirst)
            f.settle();
        if (c.resetFirst)
            f.engine.reset();
        f.engine.setSampleRate (44100.0f);

        const auto [left, right] = f.runConstant (1.0f, 1.0f, 8820);
        if (c.fades)
        {
            EXPECT_LT (left.front(), 1.0e-3f);
            EXPECT_NEAR (left[2204], 0.125f, 0.001f) << "linear, with the volume where it stands";
            EXPECT_NEAR (settledFrom (left, 0.25f), 4410, 2);
        }
        else
        {
            EXPECT_EQ (settledFrom (left, 0.25f), 0);
        }
    }
}

//==============================================================================
TEST (EqEngine, FadeAfterAStateLoadMutesThenFadesIn)
{
    for (const auto rate : { 44100.0f, 48000.0f })
    {
        SCOPED_TRACE (rate);
        EngineFixture f (rate);
        f.settle();
        f.engine.triggerFade(); // the state reader does this on the message thread

        const auto tenth = (int) std::lround (0.1f * rate);
        const auto [left, right] = f.runConstant (1.0f, -1.0f, 3 * tenth, 480);

        const auto firstSound = std::find_if (left.begin(), left.end(), [] (float x) { return x != 0.0f; }) - left.begin();
        EXPECT_EQ (firstSound, tenth) << "silence of 100 ms";
        EXPECT_NEAR (left[(size_t) tenth], 1.0f / (float) tenth, 1.0e-6f) << "the fade-in starts from 0";
        EXPECT_NEAR (left[(size_t) (tenth + tenth / 2)], 0.5f, 0.002f) << "linear";
        EXPECT_NEAR (settledFrom (left, 1.0f), 2 * tenth, 2) << "fade-in of 0.1 s";
        EXPECT_EQ (right[(size_t) tenth - 1], 0.0f);
        EXPECT_EQ (right.back(), -1.0f);
    }
}

TEST (EqEngine, FadeTriggeredWhileBypassedRunsOutUnheard)
{
    EngineFixture f (48000.0f);
    f.settle();
    f.set ("bypass", 1.0f);
    f.engine.triggerFade();

    // The crossfade to the input (10 ms) mutes what fades out; the input then passes exactly.
    const auto bypassed = f.runConstant (0.5f, 0.5f, 9600);
    EXPECT_LE (settledFrom (bypassed.first, 0.5f), 481);

    // Mute and fade-in are over: switched back, the output is at full level at once.
    f.set ("bypass", 0.0f);
    const auto [left, right] = f.runConstant (0.5f, 0.5f, 9600);
    EXPECT_EQ (settledFrom (left, 0.5f), 0);
}

TEST (EqEngine, FadeIsNotTriggeredBeforeAnythingSounded)
{
    EngineFixture f (48000.0f);
    f.engine.triggerFade(); // a state loaded into a fresh engine
    const auto [left, right] = f.runConstant (0.5f, 0.5f, 4800);
    EXPECT_EQ (settledFrom (left, 0.5f), 0);
}

//==============================================================================
TEST (EqEngine, BlockSizeDoesNotChangeTheResult)
{
    struct Case
    {
        const char* name;
        int blockSize;
    };

    // Prepared for 64; longer blocks are processed in pieces.
    const Case cases[] = { { "1 sample", 1 }, { "37 samples", 37 }, { "64 samples", 64 }, { "1000 samples, longer than prepared", 1000 }, { "the whole signal at once", 12000 } };

    const auto inLeft = whiteNoise (12000, 5, 0.5f), inRight = whiteNoise (12000, 6, 0.5f);
    const std::vector<std::pair<const char*, float>> parameters { { "volume", 0.3f }, { "pan", 0.8f } };

    std::vector<float> referenceLeft, referenceRight;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineFixture f (48000.0f, 64);

        for (const auto& [id, value] : parameters)
            f.set (id, value);

        // Guard samples after the end catch writes past the block.
        auto left = inLeft, right = inRight;
        left.resize (left.size() + 64, 7.0f);
        right.resize (right.size() + 64, 7.0f);

        for (int start = 0; start < 12000; start += c.blockSize)
            f.engine.process (left.data() + start, right.data() + start, nullptr, nullptr, std::min (c.blockSize, 12000 - start));

        EXPECT_EQ (left.back(), 7.0f);
        EXPECT_EQ (right.back(), 7.0f);
        left.resize (12000);
        right.resize (12000);

        if (referenceLeft.empty())
        {
            referenceLeft = left;
            referenceRight = right;
            continue;
        }

        EXPECT_EQ (left, referenceLeft);
        EXPECT_EQ (right, referenceRight);
    }
}

TEST (EqEngine, OutputStaysFiniteAtExtremeSettings)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> parameters;
    };

    const Case cases[] = {
        { "volume +12 dB, pan hard left", { { "volume", 1.0f }, { "pan", 0.0f } } },
        { "mid/side both +12 dB", { { "middleSideVolumeEnabled", 1.0f }, { "middleVolume", 1.0f }, { "sideVolume", 1.0f }, { "volume", 1.0f } } },
        { "mid/side, both off, inverted", { { "middleSideVolumeEnabled", 1.0f }, { "middleVolume", 0.0f }, { "sideVolume", 0.0f }, { "phase", 1.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineFixture f;
        f.engine.editorShowing = true;

        for (const auto& [id, value] : c.parameters)
            f.set (id, value);

        auto left = whiteNoise (24000, 7), right = whiteNoise (24000, 8);
        left[100] = 1.0e-40f; // denormal
        right[200] = -8.0f;   // far above full scale
        f.run (left, right, 500);

        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;

        EXPECT_TRUE (std::isfinite (f.engine.lufs.getMeanSquare (0)));
        EXPECT_TRUE (std::isfinite (f.engine.outputPeaks[0].getPeak()));
    }
}

//==============================================================================
TEST (EqEngine, GainScaleReachesEveryBandRecord)
{
    EngineFixture f;

    for (auto& setting : f.engine.eqSettings)
        setting.changed = false;

    f.set ("gainScale", 0.75f);

    ASSERT_EQ (f.engine.eqSettings.size(), EqEngine::numBands);

    for (const auto& setting : f.engine.eqSettings)
    {
        EXPECT_FLOAT_EQ (setting.gainScale, 1.5f);
        EXPECT_TRUE (setting.changed.load());
        EXPECT_TRUE (setting.dirty);
    }
}

TEST (EqEngine, ListenerKeepsTheMidiLearnState)
{
    EngineFixture f;
    auto& midiMap = f.params.midiMap;
    EXPECT_TRUE (midiMap.getLearnTarget().isNotEmpty()) << "the start-up broadcast sets a learn target";

    f.set ("volume", 0.7f);
    EXPECT_EQ (midiMap.getLearnTarget(), "volume");

    f.set ("midilearn", 1.0f);
    EXPECT_TRUE (midiMap.learnEnabled.load());
    EXPECT_EQ (midiMap.getLearnTarget(), "volume") << "switching learn on is not a target";

    f.set ("midilock", 1.0f);
    EXPECT_TRUE (midiMap.lockEnabled.load());
    f.set ("midieditselected", 1.0f);
    EXPECT_TRUE (f.params.editSelected.load());

    // Each rise of "midiclear" past its switch point clears once; held on, it clears nothing more.
    ASSERT_TRUE (midiMap.setParameterId (7, "pan"));
    f.set ("midiclear", 1.0f);
    EXPECT_TRUE (midiMap.getParameterId (7).isEmpty());
    EXPECT_TRUE (midiMap.clearSwitchOn.load());

    ASSERT_TRUE (midiMap.setParameterId (7, "pan"));
    f.set ("midiclear", 1.0f);
    EXPECT_EQ (midiMap.getParameterId (7), "pan");

    f.set ("midiclear", 0.0f);
    EXPECT_EQ (midiMap.getParameterId (7), "pan");
    f.set ("midiclear", 1.0f);
    EXPECT_TRUE (midiMap.getParameterId (7).isEmpty());
}
} // namespace

TEST (EqEngine, DynamicOnFromTheHostIsIgnoredOnATypeWithoutDynamics)
{
    // The host's "Dynamic On" stays in its parameter whatever the type; a type that has no dynamics
    // plays with the switch off, so the band sounds exactly as with the switch off.
    struct Case
    {
        const char* name;
        EqSetting::Type type;
    };
    const Case cases[] = { { "low-pass", EqSetting::LowPass }, { "notch", EqSetting::Notch }, { "band-pass", EqSetting::BandPass } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> outputs[2];
        for (const bool dynamicOn : { false, true })
        {
            EngineFixture f;
            f.set ("Eq00BandOn", 1.0f);
            f.set ("Eq00BandEnabled", 0.0f);
            f.set ("Eq00BandEnabled", 1.0f);
            f.set ("Eq00BandType", (float) c.type);
            f.set ("Eq00BandDynamicRange", -24.0f);
            f.set ("Eq00BandDynamicThreshold", 0.1f); // -90 dB: a real dynamic band would be fully engaged
            f.set ("Eq00BandDynamicEnabled", dynamicOn ? 1.0f : 0.0f);
            EXPECT_FALSE (f.engine.eqSettings[0].dynamicEnabled) << "the record plays what the type allows";

            auto left = whiteNoise (24000, 3, 0.5f), right = whiteNoise (24000, 4, 0.5f);
            f.run (left, right, 512);
            EXPECT_EQ (f.engine.eqSettings[0].currentDynamicGainDb, 0.0f);
            outputs[dynamicOn ? 1 : 0] = left;
        }

        ASSERT_EQ (outputs[0].size(), outputs[1].size());
        for (size_t i = 0; i < outputs[0].size(); ++i)
            ASSERT_EQ (outputs[0][i], outputs[1][i]) << "sample " << i;
    }
}

//==============================================================================
TEST (EqEngine, APreparedEngineHoldsOnlyTheGainTablesItsBandsCanRead)
{
    // Gain tables are read only by the bands' own filters, and only once a band turns dynamic; every
    // filter once held tables for all its sections (detectors, solo stage and sloped filters too),
    // 35 MB an engine, which a session of many instances multiplied. What remains at 96 kHz is
    // mostly the analyser, the loudness and level windows and the filters themselves (4.5 MB), the
    // second filter each band keeps for a switch of its structure (1.5 MB), and the recent past a
    // switching band's new filter is built up on: the chain's input and a few bands' outputs and
    // gains (1.4 MB).
    const auto heapInUse = [] {
        const auto info = mallinfo2();
        return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    };

    BareProcessor processor;
    Params params { processor };
    const auto before = heapInUse();
    EqEngine engine { params };
    engine.setSampleRate (96000.0f);
    engine.prepare (2048, 96000.0);

    EXPECT_LT (heapInUse() - before, 9.0) << "MB";
}
