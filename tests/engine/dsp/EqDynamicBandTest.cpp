#include "core/EqSetting.h"
#include "engine/dsp/EqDynamicBand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr float fs = 48000.0f;
constexpr int blockSize = 256;

/** A dynamic band record with a fixed threshold; 20 dB knee, 10:1 above it once configured. */
void makeDynamicBand (EqSetting& band, int type, float hz, float thresholdDb, float rangeDb)
{
    band.setType (type);
    band.on = true;
    band.enabled = true;
    band.frequency = hz;
    band.q = 0.70710677f;
    band.dynamicEnabled = true;
    band.dynamicAutoThreshold = false;
    band.dynamicThresholdDb = thresholdDb;
    band.dynamicRange = rangeDb;
    band.dynamicAttackSec = 0.005f;
    band.dynamicReleaseSec = 0.05f;
    band.dynamicDirty = true;
    band.changed = true;
}

/** Drives a dynamic band the way the engine does: the detector stage collects the band's change,
    the detector runs on copies of a signal, then the band filter's turn takes the flags. */
struct Rig
{
    EqSetting band;
    EqDynamicBand dynamics { band };
    std::vector<float> detector = std::vector<float> (blockSize);
    std::vector<float> gains;        ///< every gain written, in order
    double time = 0.0;

    Rig()
    {
        dynamics.setSampleRate (fs);
        dynamics.prepare (blockSize, fs);
    }

    /** Runs seconds of amplitudeAt(t) * sin(2 pi hz t) through the detector (mono). */
    template <typename Amplitude>
    void run (double seconds, double hz, Amplitude&& amplitudeAt)
    {
        const int blocks = (int) std::ceil (seconds * fs / blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i, time += 1.0 / fs)
                detector[(size_t) i] = (float) (amplitudeAt (time) * std::sin (2.0 * pi * hz * time));
            band.collectDynamicChange();
            dynamics.processBuffer (detector.data(), nullptr, blockSize);
            band.changed = false;
            band.takeDynamicChange();
            gains.insert (gains.end(), dynamics.getGainBuffer(), dynamics.getGainBuffer() + blockSize);
        }
    }

    void runSteady (double seconds, double hz, double amplitude)
    {
        run (seconds, hz, [amplitude] (double) { return amplitude; });
    }

    /** Seconds after index from until the gain first passes level (moving from start towards it). */
    [[nodiscard]] double timeToReach (size_t from, float level) const
    {
        const bool falling = level < gains[from];
        for (size_t i = from; i < gains.size(); ++i)
            if (falling ? gains[i] <= level : gains[i] >= level)
                return (double) (i - from) / fs;
        return 1.0e9;
    }
};

double dbToAmplitude (double dB)
{
    return std::pow (10.0, dB / 20.0);
}
} // namespace

//==============================================================================
TEST (EqDynamicBandTest, SteadySineGivesTheStaticCharacteristic)
{
    // The level is three times the RMS (a sine's peak + 6.5 dB); threshold -30 dB, knee 20 dB wide,
    // 10:1 above it. Expected gain changes for sine peaks below, in and above the knee.
    struct Case { int type; float bandHz; double toneHz, peakDb; float expectedDb; };
    const Case cases[] = {
        { EqSetting::Bell, 1000.0f, 1000.0, -60.0, 0.0f },      // far below the knee
        { EqSetting::Bell, 1000.0f, 1000.0, -40.0, -0.96f },    // lower half of the knee
        { EqSetting::Bell, 1000.0f, 1000.0, -30.0, -6.15f },    // upper half of the knee
        { EqSetting::Bell, 1000.0f, 1000.0, -20.0, -14.88f },   // above: 0.9 dB per dB
        { EqSetting::Bell, 1000.0f, 1000.0, -10.0, -23.88f },
        { EqSetting::LowShelf, 400.0f, 100.0, -20.0, -14.88f }, // a shelf detector passes its own region
        { EqSetting::HighShelf, 4000.0f, 16000.0, -20.0, -14.88f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " peak " << c.peakDb << " dB");
        Rig rig;
        makeDynamicBand (rig.band, c.type, c.bandHz, -30.0f, -36.0f);
        rig.runSteady (1.0, c.toneHz, dbToAmplitude (c.peakDb));

        EXPECT_NEAR (rig.gains.back(), c.expectedDb, 0.35f);
        EXPECT_FLOAT_EQ (rig.band.currentDynamicGainDb, rig.gains.back());
    }
}

TEST (EqDynamicBandTest, RangeLimitsTheChangeBothWays)
{
    struct Case { float rangeDb, gainScale, expectedDb; };
    const Case cases[] = { { -6.0f, 1.0f, -6.0f }, { 6.0f, 1.0f, 6.0f }, { 9.0f, 2.0f, 18.0f }, { -36.0f, 1.0f, -23.88f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "range " << c.rangeDb << " dB, scale " << c.gainScale);
        Rig rig;
        makeDynamicBand (rig.band, EqSetting::Bell, 1000.0f, -30.0f, c.rangeDb);
        rig.band.gainScale = c.gainScale;
        rig.runSteady (1.0, 1000.0, dbToAmplitude (-10.0));

        EXPECT_NEAR (rig.gains.back(), c.expectedDb, 0.35f);
        for (float g : rig.gains) // never beyond the range, never the wrong way
            ASSERT_LE (std::abs (g), std::abs (c.gainScale * c.rangeDb) + 1.0e-4f);
        EXPECT_GE (rig.gains.back() * c.rangeDb, 0.0f);
    }
}

TEST (EqDynamicBandTest, AttackAndReleaseFollowTheirTimes)
{
    struct Case { float attackSec, releaseSec; };
    const Case cases[] = { { 0.005f, 0.1f }, { 0.04f, 0.4f } };
    constexpr float finalDb = -14.88f; // a -20 dB peak against a -30 dB threshold

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "attack " << c.attackSec << " s, release " << c.releaseSec << " s");
        Rig rig;
        makeDynamicBand (rig.band, EqSetting::Bell, 1000.0f, -30.0f, -36.0f);
        rig.band.dynamicAttackSec = c.attackSec;
        rig.band.dynamicReleaseSec = c.releaseSec;
        rig.runSteady (0.5, 1000.0, 0.0);
        const size_t onset = rig.gains.size();
        rig.runSteady (2.0, 1000.0, dbToAmplitude (-20.0));
        const size_t offset = rig.gains.size();
        rig.runSteady (3.0, 1000.0, 0.0);

        // One time constant reaches 63 % of the change; the 50 ms level window may add to it.
        const double attack = rig.timeToReach (onset, 0.632f * finalDb);
        EXPECT_GT (attack, 0.5 * c.attackSec);
        EXPECT_LT (attack, 1.5 * c.attackSec + 0.05);
        EXPECT_NEAR (rig.gains[offset - 1], finalDb, 0.35f);

        const double release = rig.timeToReach (offset, 0.368f * finalDb);
        EXPECT_GT (release, 0.8 * c.releaseSec);
        EXPECT_LT (release, 1.2 * c.releaseSec + 0.06);
        EXPECT_NEAR (rig.gains.back(), 0.0f, 0.05f);
    }
}

TEST (EqDynamicBandTest, AutoThresholdFollowsTheLoudestRecentLevel)
{
    // The threshold settles at the signal's level less the range, whatever the level: the same
    // change (0.9 x the 24 dB range) at -40 and at -10 dB.
    for (double peakDb : { -40.0, -10.0 })
    {
        SCOPED_TRACE (testing::Message() << "peak " << peakDb << " dB");
        Rig rig;
        makeDynamicBand (rig.band, EqSetting::Bell, 1000.0f, 0.0f, -24.0f);
        rig.band.dynamicAutoThreshold = true;
        rig.runSteady (1.0, 1000.0, dbToAmplitude (peakDb));
        EXPECT_NEAR (rig.gains.back(), -21.6f, 0.35f);
    }

    // After a 20 dB drop the threshold is held, so the change shrinks; over a few seconds it
    // comes down to the new level and the change returns.
    Rig rig;
    makeDynamicBand (rig.band, EqSetting::Bell, 1000.0f, 0.0f, -24.0f);
    rig.band.dynamicAutoThreshold = true;
    rig.runSteady (1.0, 1000.0, dbToAmplitude (-10.0));
    rig.runSteady (0.15, 1000.0, dbToAmplitude (-30.0));
    EXPECT_GT (rig.gains.back(), -8.0f);
    rig.runSteady (30.0, 1000.0, dbToAmplitude (-30.0));
    EXPECT_NEAR (rig.gains.back(), -21.6f, 0.5f);
}

TEST (EqDynamicBandTest, NoDynamicsGivesZeroGains)
{
    struct Case { const char* name; void (*change) (EqSetting&); };
    const Case cases[] = {
        { "dynamics off", [] (EqSetting& b) { b.setDynamicEnabled (false); } },
        { "band off", [] (EqSetting& b) { b.setOn (false); } },
        { "band disabled", [] (EqSetting& b) { b.setEnabled (false); } },
        { "type without dynamics", [] (EqSetting& b) { b.setType (EqSetting::LowPass); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        makeDynamicBand (rig.band, EqSetting::Bell, 1000.0f, -30.0f, -12.0f);
        rig.runSteady (0.5, 1000.0, 1.0);
        ASSERT_LT (rig.band.currentDynamicGainDb, -6.0f);

        c.change (rig.band);
        rig.gains.clear();
        rig.runSteady (0.1, 1000.0, 1.0);
        for (float g : rig.gains)
            ASSERT_EQ (g, 0.0f);
        EXPECT_EQ (rig.band.currentDynamicGainDb, 0.0f);
    }
}

TEST (EqDynamicBandTest, DetectorListensToTheBandsRegionOnly)
{
    // A loud tone far outside the band's region leaves the band alone.
    struct Case { int type; float bandHz; double toneHz; };
    const Case cases[] = { { EqSetting::Bell, 1000.0f, 10000.0 }, { EqSetting::LowShelf, 200.0f, 8000.0 }, { EqSetting::HighShelf, 8000.0f, 200.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " tone " << c.toneHz << " Hz");
        Rig rig;
        makeDynamicBand (rig.band, c.type, c.bandHz, -30.0f, -12.0f);
        rig.runSteady (1.0, c.toneHz, dbToAmplitude (-20.0));
        EXPECT_GT (rig.gains.back(), -0.5f);
    }
}

TEST (EqDynamicBandTest, NonFiniteInputDoesNotStickInTheDetector)
{
    Rig rig;
    makeDynamicBand (rig.band, EqSetting::Bell, 1000.0f, -30.0f, -12.0f);
    rig.run (0.1, 1000.0, [] (double t) { return t < 0.05 ? std::nan ("") : 0.1; });
    rig.runSteady (1.0, 1000.0, dbToAmplitude (-20.0));
    EXPECT_TRUE (std::isfinite (rig.gains.back()));
    EXPECT_NEAR (rig.gains.back(), -12.0f, 0.35f);
}

TEST (EqDynamicBandTest, AutoThresholdFollowerRestartsOnlyWhenTheDetectorMoves)
{
    // After a 20 dB drop the follower still holds the loud level, so the change is small. A band
    // change that leaves the detector where it is (gain, attack) keeps that memory; one that moves
    // the detector (frequency, Q, slope) restarts it from a low level, and the full change returns.
    struct Case
    {
        const char* name;
        void (*change) (EqSetting&);
        bool restarts;
    };
    const Case cases[] = {
        { "gain", [] (EqSetting& b) { b.gain = 6.0f; }, false },
        { "attack", [] (EqSetting& b) { b.dynamicAttackSec = 0.004f; }, false },
        { "frequency", [] (EqSetting& b) { b.frequency = 1050.0f; }, true },
        { "Q", [] (EqSetting& b) { b.q = 1.0f; }, true },
        { "slope", [] (EqSetting& b) { b.dbOctave = 2; }, true },
    };

    auto loudThenQuiet = [] (Rig& rig) {
        makeDynamicBand (rig.band, EqSetting::Bell, 1000.0f, 0.0f, -24.0f);
        rig.band.dynamicAutoThreshold = true;
        rig.runSteady (1.0, 1000.0, dbToAmplitude (-10.0));
        rig.runSteady (0.1, 1000.0, dbToAmplitude (-30.0));
    };

    Rig reference;
    loudThenQuiet (reference);
    reference.runSteady (0.1, 1000.0, dbToAmplitude (-30.0));
    ASSERT_GT (reference.gains.back(), -8.0f) << "the follower holds the loud level";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        loudThenQuiet (rig);
        c.change (rig.band);
        rig.band.changed = true;
        rig.runSteady (0.1, 1000.0, dbToAmplitude (-30.0));

        if (c.restarts)
            EXPECT_LT (rig.gains.back(), -15.0f);
        else
            EXPECT_NEAR (rig.gains.back(), reference.gains.back(), 0.5f);
    }
}
