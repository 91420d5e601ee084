#include "core/EqSetting.h"
#include "engine/dsp/EqDynamicProcessor.h"
#include "engine/dsp/EqFilterAdvanced.h"
#include "engine/dsp/VyrParametricEq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr float fs = 48000.0f;
constexpr int blockSize = 128;

/** Two band records, the first a dynamic bell at 1 kHz with a 12 dB cut above -40 dB. */
struct Rig
{
    std::array<EqSetting, 2> bands;
    EqDynamicProcessor processor { bands.data(), (int) bands.size() };

    explicit Rig (int mode, bool sideChain = false)
    {
        auto& b = bands[0];
        b.setType (EqSetting::Bell);
        b.on = b.enabled = true;
        b.frequency = 1000.0f;
        b.mode = mode;
        b.dynamicEnabled = true;
        b.dynamicAutoThreshold = false;
        b.dynamicThresholdDb = -40.0f;
        b.dynamicRange = -12.0f;
        b.dynamicAttackSec = 0.005f;
        b.dynamicReleaseSec = 0.05f;
        b.dynamicSideChain = sideChain;
        b.dynamicDirty = true;
        processor.setSampleRate (fs);
        processor.prepare (blockSize, fs);
    }

    /** Runs one second of 1 kHz sines with the given peaks; returns the band's last gain change. */
    float run (float mainLeft, float mainRight, float sideLeft, float sideRight, bool withSideChain)
    {
        std::vector<float> l (blockSize), r (blockSize), sl (blockSize), sr (blockSize);
        for (int b = 0; b < (int) fs / blockSize; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = (float) std::sin (2.0 * pi * 1000.0 * (double) (b * blockSize + i) / fs);
                l[(size_t) i] = mainLeft * s;
                r[(size_t) i] = mainRight * s;
                sl[(size_t) i] = sideLeft * s;
                sr[(size_t) i] = sideRight * s;
            }
            const auto before = l;
            processor.processBuffer (l.data(), r.data(), withSideChain ? sl.data() : nullptr, withSideChain ? sr.data() : nullptr, blockSize);
            EXPECT_EQ (before, l); // the main signal passes untouched
            bands[0].changed = false;
            bands[0].takeDynamicChange();
        }
        return processor.getBand (0).getGainBuffer()[blockSize - 1];
    }
};

constexpr float loud = 0.3f;  // far above the threshold: the full 12 dB cut
constexpr float quiet = 0.0f;
} // namespace

TEST (EqDynamicProcessorTest, ChannelModeSelectsTheDetectorSignal)
{
    struct Case { int mode; float left, right; bool acts; };
    const Case cases[] = {
        { EqSetting::Stereo, loud, quiet, true },   { EqSetting::Stereo, quiet, loud, true },
        { EqSetting::Left, loud, quiet, true },     { EqSetting::Left, quiet, loud, false },
        { EqSetting::Right, quiet, loud, true },    { EqSetting::Right, loud, quiet, false },
        { EqSetting::Mid, loud, loud, true },       { EqSetting::Mid, loud, -loud, false },
        { EqSetting::Side, loud, -loud, true },     { EqSetting::Side, loud, loud, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " left " << c.left << " right " << c.right);
        Rig rig (c.mode);
        const float g = rig.run (c.left, c.right, 0.0f, 0.0f, false);
        if (c.acts)
            EXPECT_NEAR (g, -12.0f, 0.01f);
        else
            EXPECT_NEAR (g, 0.0f, 0.01f);
    }
}

TEST (EqDynamicProcessorTest, SideChainKeysTheBand)
{
    struct Case { const char* name; bool sideChainSwitch, sideChainPresent; float main, side; bool acts; };
    const Case cases[] = {
        { "side chain loud, main quiet", true, true, quiet, loud, true },
        { "side chain quiet, main loud", true, true, loud, quiet, false },
        { "switch off: the main signal counts", false, true, loud, quiet, true },
        { "no side-chain input: the main signal counts", true, false, loud, quiet, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (EqSetting::Stereo, c.sideChainSwitch);
        const float g = rig.run (c.main, c.main, c.side, c.side, c.sideChainPresent);
        if (c.acts)
            EXPECT_NEAR (g, -12.0f, 0.01f);
        else
            EXPECT_NEAR (g, 0.0f, 0.01f);
        EXPECT_EQ (rig.bands[0].currentDynamicGainDb, g);
    }
}

TEST (EqDynamicProcessorTest, SkippedBandKeepsItsGains)
{
    Rig rig (EqSetting::Stereo);
    const float g = rig.run (loud, loud, 0.0f, 0.0f, false);
    ASSERT_NEAR (g, -12.0f, 0.01f);

    // Off: its filter does not run, and the detector leaves the buffer as it was.
    rig.bands[0].on = false;
    rig.run (0.0f, 0.0f, 0.0f, 0.0f, false);
    EXPECT_EQ (rig.processor.getBand (0).getGainBuffer()[0], g);
}

namespace
{
/** A dynamic bell at 1 kHz (12 dB cut at most) fed a 1 kHz sine at -6 dBFS, run as the engine runs
    a block: the detector stage, then the band chain. */
struct ChainRig
{
    std::array<EqSetting, 1> bands;
    EqDynamicProcessor detectors { bands.data(), (int) bands.size() };
    VyrParametricEq<EqFilterAdvanced> chain { bands.data(), (int) bands.size() };
    std::vector<float> left = std::vector<float> (blockSize), right = left;
    long sample = 0;

    explicit ChainRig (float thresholdDb)
    {
        auto& b = bands[0];
        b.setType (EqSetting::Bell);
        b.on = b.enabled = true;
        b.frequency = 1000.0f;
        b.gain = 0.0f;
        b.dynamicEnabled = true;
        b.dynamicAutoThreshold = false;
        b.dynamicRange = -12.0f;
        b.dynamicAttackSec = 0.005f;
        b.dynamicReleaseSec = 0.05f;
        b.setDynamicThresholdDb (thresholdDb);
        b.changed = true;

        detectors.setSampleRate (fs);
        chain.setSampleRate (fs);
        detectors.prepare (blockSize, fs);
        chain.prepare (blockSize);
        float* gainBuffers[] = { detectors.getBand (0).getGainBuffer() };
        chain.setGainBuffers (gainBuffers);
    }

    /** One block; between the detector stage and the band chain runs betweenStages, as another
        thread's write may land there. */
    template <typename Between>
    void block (Between&& betweenStages)
    {
        for (int i = 0; i < blockSize; ++i, ++sample)
            left[(size_t) i] = right[(size_t) i] = 0.5f * (float) std::sin (2.0 * pi * 1000.0 * (double) sample / fs);

        detectors.processBuffer (left.data(), right.data(), nullptr, nullptr, blockSize);
        betweenStages();
        chain.processBuffer (left.data(), right.data(), blockSize);
    }

    /** Runs seconds; returns the output's level in dB over its last three blocks, which hold a
        whole number of the sine's periods. */
    float run (double seconds)
    {
        constexpr int measuredBlocks = 3;
        const auto blocks = std::max ((int) (seconds * fs / blockSize), measuredBlocks);
        double sum = 0.0;

        for (int b = 0; b < blocks; ++b)
        {
            block ([] {});

            if (b >= blocks - measuredBlocks)
                for (const auto x : left)
                    sum += (double) x * x;
        }

        return (float) (10.0 * std::log10 (sum / (measuredBlocks * blockSize)));
    }
};
} // namespace

TEST (EqDynamicProcessorTest, AThresholdMovedBetweenTheDetectorAndTheBandFilterIsNotLost)
{
    // Where the change lands in the block: before the detectors run, or after them and before the
    // band filter (a host thread writing while the audio thread is between the two stages).
    const auto settled = [] (bool betweenStages) {
        ChainRig rig (0.0f);
        rig.run (0.5);
        const auto move = [&rig] { rig.bands[0].setDynamicThresholdDb (-40.0f); };

        if (betweenStages)
        {
            rig.block (move);
        }
        else
        {
            move();
            rig.block ([] {});
        }

        return rig.run (2.0);
    };

    const auto untouched = ChainRig (0.0f).run (2.5);
    const auto fromTheStart = ChainRig (-40.0f).run (2.5);

    // The sine's level is -9.03 dB. A 0 dB threshold cuts only with its knee; -6 dBFS sits 34 dB
    // above a -40 dB one, which takes the full 12 dB.
    EXPECT_GT (untouched, -10.0f);
    EXPECT_NEAR (fromTheStart, -9.03f - 12.0f, 0.5f);
    EXPECT_NEAR (settled (false), fromTheStart, 0.05f);
    EXPECT_NEAR (settled (true), fromTheStart, 0.05f) << "the move between the stages was lost";
}
