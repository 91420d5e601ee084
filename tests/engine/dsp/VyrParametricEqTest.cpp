#include "BandSetup.h"
#include "SineResponse.h"
#include "core/EqSetting.h"
#include "engine/dsp/EqFilterAdvanced.h"
#include "engine/dsp/VyrParametricEq.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace sine_response;
using Chain = VyrParametricEq<EqFilterAdvanced>;

struct Rig
{
    std::array<EqSetting, 16> bands;
    Chain chain { bands.data(), 16 };

    Rig()
    {
        chain.prepare (blockSize);
        chain.setSampleRate (sampleRate);
    }

    StereoPhasors measure (double hz, double leftGain, double rightGain)
    {
        return sine_response::measure ([this] (float* l, float* r, int n) { chain.processBuffer (l, r, n); }, hz, leftGain, rightGain);
    }
};
} // namespace

TEST (VyrParametricEqTest, ChannelModesFilterTheirChannelsOnly)
{
    // A +12 dB bell at its centre multiplies by h (zero phase); mid and side bands see L + R or L - R.
    const double h = std::pow (10.0, 12.0 / 20.0);
    struct Case
    {
        const char* name;
        int mode;
        double inLeft, inRight, outLeft, outRight;
    };
    const Case cases[] = {
        { "stereo, left only", EqSetting::Stereo, 1, 0, h, 0 },
        { "left, correlated", EqSetting::Left, 1, 1, h, 1 },
        { "left, right only", EqSetting::Left, 0, 1, 0, 1 },
        { "right, correlated", EqSetting::Right, 1, 1, 1, h },
        { "right, left only", EqSetting::Right, 1, 0, 1, 0 },
        { "mid, correlated", EqSetting::Mid, 1, 1, h, h },
        { "mid, anti-correlated", EqSetting::Mid, 1, -1, 1, -1 },
        { "mid, left only", EqSetting::Mid, 1, 0, (h + 1) / 2, (h - 1) / 2 },
        { "side, correlated", EqSetting::Side, 1, 1, 1, 1 },
        { "side, anti-correlated", EqSetting::Side, 1, -1, h, -h },
        { "side, right only", EqSetting::Side, 0, 1, (1 - h) / 2, (1 + h) / 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        setBand (rig.bands[5], EqSetting::Bell, 1000.0f, 12.0f, 1.0f, 0, c.mode);
        const auto out = rig.measure (1000.0, c.inLeft, c.inRight);
        EXPECT_NEAR (out.left.real(), c.outLeft, 0.005);
        EXPECT_NEAR (out.right.real(), c.outRight, 0.005);
        EXPECT_NEAR (out.left.imag(), 0.0, 0.01);
        EXPECT_NEAR (out.right.imag(), 0.0, 0.01);
    }
}

TEST (VyrParametricEqTest, SixteenBandsInSeriesGiveTheProductOfTheirResponses)
{
    Rig rig;
    const int types[] = { EqSetting::HighPass, EqSetting::LowShelf, EqSetting::Bell, EqSetting::Bell, EqSetting::Notch, EqSetting::BandPass,
                          EqSetting::Bell, EqSetting::HighShelf, EqSetting::Bell, EqSetting::Tilt, EqSetting::Bell, EqSetting::AllPass,
                          EqSetting::Bell, EqSetting::Bell, EqSetting::LowPass, EqSetting::Notch };
    std::array<EqSetting, 16> views;
    std::vector<std::unique_ptr<EqFilterAdvanced>> display;
    for (int i = 0; i < 16; ++i)
    {
        const float hz = 30.0f * std::pow (1.45f, (float) i);
        const int slope = types[i] == EqSetting::Notch ? (i == 4 ? 0 : 2) : i % 6;
        const float q = types[i] == EqSetting::BandPass ? 0.3f : 0.5f + 0.4f * (float) (i % 4);
        const float gain = (i % 2 == 0 ? 1.0f : -1.0f) * (2.0f + (float) i * 0.5f);
        setBand (rig.bands[(size_t) i], types[i], hz, gain, q, slope);
        setBand (views[(size_t) i], types[i], hz, gain, q, slope);
        display.push_back (std::make_unique<EqFilterAdvanced> (views[(size_t) i]));
        display.back()->setSampleRate (sampleRate);
        display.back()->updateSettingsDirectViewEq (gain);
    }

    for (double hz : { 40.0, 95.0, 230.0, 700.0, 1900.0, 5100.0, 12000.0 })
    {
        SCOPED_TRACE (hz);
        double expectedDb = 0.0;
        for (auto& f : display)
            expectedDb += displayToDb (f->getMagnitudeInDecibel ((float) hz));
        const auto out = rig.measure (hz, 1.0, 1.0);
        if (expectedDb < -60.0) // below the measurement floor of float samples
        {
            EXPECT_LT (toDb (out.left), -55.0);
            continue;
        }
        EXPECT_NEAR (toDb (out.left), expectedDb, 0.1);
        EXPECT_NEAR (toDb (out.right), expectedDb, 0.1);
    }
}

TEST (VyrParametricEqTest, NeutralBandsLeaveTheBlockUnchanged)
{
    struct Case
    {
        const char* name;
        bool on;
        int mode;
        float gainDb;
        bool monoInput;
    };
    const Case cases[] = {
        { "all bands off", false, EqSetting::Stereo, 12.0f, false },
        { "unknown channel mode", true, 7, 12.0f, false },
        { "mid band at 0 dB", true, EqSetting::Mid, 0.0f, false },
        { "side band on a mono signal", true, EqSetting::Side, 12.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        for (auto& b : rig.bands)
        {
            setBand (b, EqSetting::Bell, 1000.0f, c.gainDb, 1.0f, 0, c.mode);
            b.on = c.on;
        }
        std::vector<float> l (2000), r (2000);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = 0.5f * std::sin (0.05f * (float) i);
            r[i] = c.monoInput ? l[i] : 0.3f * std::cos (0.031f * (float) i);
        }
        const auto l0 = l, r0 = r;
        rig.chain.processBuffer (l.data(), r.data(), (int) l.size()); // longer than the prepared block
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_NEAR (l[i], l0[i], 1.0e-6f) << i;
            ASSERT_NEAR (r[i], r0[i], 1.0e-6f) << i;
        }
    }
}
