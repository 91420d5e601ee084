#include "core/EqSetting.h"
#include "engine/dsp/EqDynamicProcessor.h"

#include <gtest/gtest.h>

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
            bands[0].dynamicDirty = false;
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
