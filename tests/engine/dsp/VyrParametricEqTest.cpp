#include "BandSetup.h"
#include "SineResponse.h"
#include "core/EqSetting.h"
#include "engine/dsp/EqFilterAdvanced.h"
#include "engine/dsp/VyrParametricEq.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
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
/** White noise of peak 0.1, the same for a seed. */
std::vector<float> noise (size_t length, uint32_t seed)
{
    std::vector<float> samples (length);
    for (auto& x : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        x = 0.1f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    return samples;
}

/** The RMS of what out adds to reference over samples [from, to), relative to reference's RMS there. */
double relativeDifference (const std::vector<float>& out, const std::vector<float>& reference, int from, int to)
{
    double difference = 0.0, level = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double d = (double) out[(size_t) i] - (double) reference[(size_t) i];
        difference += d * d;
        level += (double) reference[(size_t) i] * (double) reference[(size_t) i];
    }
    return std::sqrt (difference / level);
}

/** input's halves, left then right, through rig in blocks of blockSize; atSwitch (rig) runs before
    the block that holds sample switchAt, and beforeBlock (start, n) before every block. */
std::array<std::vector<float>, 2> render (Rig& rig, const std::vector<float>& input, int switchAt, const std::function<void (Rig&)>& atSwitch,
                                          const std::function<void (int, int)>& beforeBlock = {})
{
    const auto half = (std::ptrdiff_t) input.size() / 2;
    std::array<std::vector<float>, 2> out { std::vector<float> (input.begin(), input.begin() + half), std::vector<float> (input.begin() + half, input.end()) };
    const int length = (int) half;
    for (int start = 0; start < length; start += blockSize)
    {
        if (atSwitch && start == switchAt / blockSize * blockSize)
            atSwitch (rig);
        const int n = std::min (blockSize, length - start);
        if (beforeBlock)
            beforeBlock (start, n);
        rig.chain.processBuffer (out[0].data() + start, out[1].data() + start, n);
    }
    return out;
}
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

TEST (VyrParametricEqTest, ASwitchingBandIsHeardAsIfItHadRunOnItsNewSettingsAllAlong)
{
    // Band 3, a +12 dB bell at 100 Hz, switches to a new filter; 12 ms on, once its crossfade is
    // over, the chain sounds as one set to the new settings from the start (its new filter built
    // up on what reached the band), within 1 %, whatever bands sound before it: steady ones, or
    // ones that do not run on fixed sections.
    struct Case
    {
        const char* name;
        int earlierType, earlierMode, earlierSlope;
        float q;
        int mode, slope;
    };
    const Case cases[] = {
        { "Q 1 to 4, nothing before it", -1, 0, 0, 4.0f, EqSetting::Stereo, 0 },
        { "Q 1 to 4 after a bell", EqSetting::Bell, EqSetting::Stereo, 0, 4.0f, EqSetting::Stereo, 0 },
        { "Q 1 to 4 after a flat-top bell", EqSetting::Bell, EqSetting::Stereo, 2, 4.0f, EqSetting::Stereo, 0 },
        { "Q 1 to 4 after a high-pass on the side channel", EqSetting::HighPass, EqSetting::Side, 1, 4.0f, EqSetting::Stereo, 0 },
        { "Q 1 to 4 after a low shelf on the right channel", EqSetting::LowShelf, EqSetting::Right, 0, 4.0f, EqSetting::Stereo, 0 },
        { "stereo to mid after a bell on the left channel", EqSetting::Bell, EqSetting::Left, 0, 1.0f, EqSetting::Mid, 0 },
        { "slope 12 to 48 dB/oct after a bell", EqSetting::Bell, EqSetting::Stereo, 0, 1.0f, EqSetting::Stereo, 3 },
        { "Q 1 to 4 after a sloped band-pass", EqSetting::BandPass, EqSetting::Stereo, 1, 4.0f, EqSetting::Stereo, 0 },
        { "stereo to side after a sloped notch on the mid channel", EqSetting::Notch, EqSetting::Mid, 2, 1.0f, EqSetting::Side, 0 },
    };

    const int before = (int) sampleRate / 2, after = (int) sampleRate / 10;
    const auto input = noise ((size_t) (before + after) * 2, 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig switching, reference;
        for (auto* rig : { &switching, &reference })
        {
            if (c.earlierType >= 0)
                setBand (rig->bands[1], c.earlierType, 60.0f, 6.0f, 0.7f, c.earlierSlope, c.earlierMode);
            setBand (rig->bands[3], EqSetting::Bell, 100.0f, 12.0f, 1.0f);
        }
        setBand (reference.bands[3], EqSetting::Bell, 100.0f, 12.0f, c.q, c.slope, c.mode);

        const auto switched = render (switching, input, before, [&c] (Rig& rig) { setBand (rig.bands[3], EqSetting::Bell, 100.0f, 12.0f, c.q, c.slope, c.mode); });
        const auto unswitched = render (reference, input, before, {});
        const int from = before / blockSize * blockSize + (int) (0.012f * sampleRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_LT (relativeDifference (switched[(size_t) ch], unswitched[(size_t) ch], from, before + after), 0.01) << "channel " << ch;
        }
    }
}

TEST (VyrParametricEqTest, ADynamicBandSwitchingIsHeardAsIfItHadRunOnItsNewSettingsAllAlong)
{
    // Band 3, a dynamic +12 dB bell at 100 Hz whose gain swings with the signal, switches to a new
    // filter; 12 ms on, the chain sounds as one set to the new settings from the start with the same
    // gains, after whatever sounds before it, a dynamic band too: the new filter was built up with
    // the gains the band had. Built up with other gains (those of the block in hand, or none), it
    // is off by 1.5e-4 to 1.5e-3; a steeper slope's longer build-up is cut short at a bit less.
    struct Case
    {
        const char* name;
        bool dynamicBefore;
        float q;
        int mode, slope;
        double limit;
    };
    const Case cases[] = {
        { "Q 1 to 4", false, 4.0f, EqSetting::Stereo, 0, 1.0e-4 },
        { "Q 1 to 4 after a dynamic bell", true, 4.0f, EqSetting::Stereo, 0, 1.0e-4 },
        { "stereo to mid", false, 1.0f, EqSetting::Mid, 0, 1.0e-4 },
        { "slope 12 to 48 dB/oct after a dynamic bell", true, 1.0f, EqSetting::Stereo, 3, 1.0e-3 },
    };

    const int before = (int) sampleRate / 2, after = (int) sampleRate / 10;
    const auto input = noise ((size_t) (before + after) * 2, 3);
    // Each dynamic band's offsets in dB: a swing of its own, as a detector with a fast attack would
    // give on a drum loop.
    const auto offsetAt = [] (int band, int t) { return -3.0f - 3.0f * std::sin (2.0f * 3.14159265f * (float) (4 * band + 8) * (float) t / sampleRate); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::array<std::vector<float>, 2> out[2];
        for (int r = 0; r < 2; ++r)
        {
            Rig rig;
            std::array<std::vector<float>, 16> gains;
            std::array<float*, 16> buffers {};
            for (size_t b = 0; b < gains.size(); ++b)
            {
                gains[b].assign ((size_t) blockSize, 0.0f);
                buffers[b] = gains[b].data();
            }
            rig.chain.setGainBuffers (buffers.data());

            const auto makeDynamic = [&rig] (int b) {
                rig.bands[(size_t) b].setDynamicEnabled (true);
                rig.bands[(size_t) b].setDynamicRange (-6.0f);
            };
            if (c.dynamicBefore)
            {
                setBand (rig.bands[1], EqSetting::Bell, 60.0f, 6.0f, 0.7f);
                makeDynamic (1);
            }
            if (r == 0)
                setBand (rig.bands[3], EqSetting::Bell, 100.0f, 12.0f, 1.0f);
            else
                setBand (rig.bands[3], EqSetting::Bell, 100.0f, 12.0f, c.q, c.slope, c.mode);
            makeDynamic (3);

            const auto switchBand = [&c] (Rig& switching) { setBand (switching.bands[3], EqSetting::Bell, 100.0f, 12.0f, c.q, c.slope, c.mode); };
            out[r] = render (rig, input, before, r == 0 ? switchBand : std::function<void (Rig&)> {}, [&] (int start, int n) {
                for (int b : { 1, 3 })
                    for (int j = 0; j < n; ++j)
                        gains[(size_t) b][(size_t) j] = offsetAt (b, start + j);
            });
        }

        const int from = before / blockSize * blockSize + (int) (0.012f * sampleRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_LT (relativeDifference (out[0][(size_t) ch], out[1][(size_t) ch], from, before + after), c.limit) << "channel " << ch;
        }
    }
}

TEST (VyrParametricEqTest, ASwitchThatEndsUnheardLeavesTheBandAsItSoundedAndTheNextSwitchFree)
{
    // At 16-sample blocks the replay building band 5's new filter up (Q 1 to 4, a +12 dB bell at
    // 300 Hz, after steady bells) takes several blocks to catch up; band 5 is switched off in the
    // next block. It fades out as it sounded, at Q 1; band 3's switch (Q 1 to 4 at 100 Hz) two
    // blocks later is built up and heard at once, not held back behind the replay that was dropped.
    constexpr int block = 16;
    const int before = (int) sampleRate / 2, after = (int) sampleRate / 10;
    const int switchAt = before / block * block, nextSwitchAt = switchAt + 2 * block;
    const auto input = noise ((size_t) (before + after), 7);

    // The switching chain, then two set so from the start: band 3 at Q 1, and at Q 4.
    const auto render = [&] (int variant) {
        Rig rig;
        setBand (rig.bands[1], EqSetting::Bell, 60.0f, 6.0f, 0.7f);
        setBand (rig.bands[3], EqSetting::Bell, 100.0f, 12.0f, variant == 2 ? 4.0f : 1.0f);
        setBand (rig.bands[5], EqSetting::Bell, 300.0f, 12.0f, 1.0f);
        std::vector<float> left = input, right = input;
        for (int start = 0; start < before + after; start += block)
        {
            if (variant == 0 && start == switchAt)
                setBand (rig.bands[5], EqSetting::Bell, 300.0f, 12.0f, 4.0f);
            if (start == switchAt + block)
            {
                rig.bands[5].on = false;
                rig.bands[5].changed = true;
            }
            if (variant == 0 && start == nextSwitchAt)
                setBand (rig.bands[3], EqSetting::Bell, 100.0f, 12.0f, 4.0f);
            rig.chain.processBuffer (left.data() + start, right.data() + start, std::min (block, before + after - start));
        }
        return left;
    };
    const auto switched = render (0), atQ1 = render (1), atQ4 = render (2);

    EXPECT_LT (relativeDifference (switched, atQ1, switchAt, nextSwitchAt), 1.0e-4) << "band 5 fades out as it sounded";
    const int heard = nextSwitchAt + (int) (0.016f * sampleRate);
    EXPECT_LT (relativeDifference (switched, atQ4, heard, before + after), 0.01) << "band 3 switched at once";
}

TEST (VyrParametricEqTest, ASwitchCutShortByANewStartHoldsNoLaterSwitchBack)
{
    // Band 5's switch is still catching up when the host prepares the chain again (the sound starts
    // anew); band 3's switch 0.3 s later is built up and heard at once all the same.
    constexpr int block = 16;
    const int switchAt = (int) sampleRate / 2 / block * block, nextSwitchAt = switchAt + (int) (0.3f * sampleRate) / block * block;
    const int length = nextSwitchAt + (int) sampleRate / 10;
    const auto input = noise ((size_t) length, 11);

    const auto render = [&] (bool switching) {
        Rig rig;
        setBand (rig.bands[1], EqSetting::Bell, 60.0f, 6.0f, 0.7f);
        setBand (rig.bands[3], EqSetting::Bell, 100.0f, 12.0f, switching ? 1.0f : 4.0f);
        setBand (rig.bands[5], EqSetting::Bell, 300.0f, 12.0f, switching ? 1.0f : 4.0f);
        std::vector<float> left = input, right = input;
        for (int start = 0; start < length; start += block)
        {
            if (switching && start == switchAt)
                setBand (rig.bands[5], EqSetting::Bell, 300.0f, 12.0f, 4.0f);
            if (start == switchAt + block)
                rig.chain.setSampleRate (sampleRate);
            if (switching && start == nextSwitchAt)
                setBand (rig.bands[3], EqSetting::Bell, 100.0f, 12.0f, 4.0f);
            rig.chain.processBuffer (left.data() + start, right.data() + start, std::min (block, length - start));
        }
        return left;
    };
    const auto switched = render (true), reference = render (false);

    EXPECT_LT (relativeDifference (switched, reference, nextSwitchAt + (int) (0.016f * sampleRate), length), 0.01);
}
