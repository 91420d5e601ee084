/*
 * Tests the solo stage that runs after the band chain and replaces a soloed band's output with an
 * audition filter built from that band. Both stages read the same array of EqSetting records
 * through a pointer, so a test edits a band by writing to the array between blocks. Checks cover
 * several things: the measured sine response against the displayed response of the expected
 * audition record, and how shelf audition frequencies are derived. They also cover bit-exact
 * pass-through when no rule or no solo applies, and that the lowest soloed index wins. Finally,
 * they check sample-exact equality with a reference filter driven by the expected audition record.
 */
#include "BandSetup.h"
#include "SineResponse.h"
#include "core/EqSetting.h"
#include "engine/dsp/EqFilterAdvanced.h"
#include "engine/dsp/EqSoloProcessor.h"
#include "engine/dsp/VyrParametricEq.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace sine_response;

/** The engine's two stages: band chain, then solo. */
struct Rig
{
    // Declared before chain and solo because members initialise in declaration order, and both
    // take a pointer into this array.
    std::array<EqSetting, 16> bands;
    VyrParametricEq<EqFilterAdvanced> chain { bands.data(), 16 };
    EqSoloProcessor solo { bands.data(), 16 };

    Rig()
    {
        // The chain is prepared for blockSize before any processing; the solo stage only needs the
        // sample rate here.
        chain.prepare (blockSize);
        chain.setSampleRate (sampleRate);
        solo.setSampleRate (sampleRate);
    }

    void process (float* l, float* r, int n)
    {
        chain.processBuffer (l, r, n);
        // Order matters: the solo stage works on the chain's output, so a band that stays in the
        // chain is heard through both filters.
        solo.processBuffer (l, r, n);
    }

    double measuredDb (double hz)
    {
        // Only the left channel's result is used and converted to dB.
        return toDb (measure ([this] (float* l, float* r, int n) { process (l, r, n); }, hz, 1.0, 1.0).left);
    }
};

/** Displayed response in dB of a record built by the test. */
double displayedDb (EqSetting s, double hz)
{
    EqFilterAdvanced f (s);
    f.setSampleRate (sampleRate);
    // The effective gain is the band gain times its gainScale, matching what the chain applies.
    f.updateSettingsDirectViewEq (s.gain * s.gainScale);
    return displayToDb (f.getMagnitudeInDecibel ((float) hz));
}
} // namespace

TEST (EqSoloProcessorTest, EachBandTypeIsAuditionedAsDescribed)
{
    struct Case
    {
        const char* name;
        int type, slope;
        float hz, gainDb, q;
        bool bandStaysInChain;
        int auditionType, auditionSlope;
        float auditionHz, auditionQ;
    };
    // Shelf audition frequencies are a third of an octave outside the corner: 100 / 2^(1/3) =
    // 79.37 Hz and 5000 * 2^(1/3) = 6299.6 Hz. A bell with slope 0 becomes a band-pass with slope
    // 5, while slope 2 is kept. A notch becomes a band-pass with Q 20.
    const Case cases[] = {
        { "bell, slope 0", EqSetting::Bell, 0, 1000.0f, 6.0f, 2.0f, true, EqSetting::BandPass, 5, 1000.0f, 2.0f },
        { "flat-top bell", EqSetting::Bell, 2, 1000.0f, -6.0f, 1.0f, true, EqSetting::BandPass, 2, 1000.0f, 1.0f },
        { "low shelf", EqSetting::LowShelf, 0, 100.0f, 6.0f, 0.7f, true, EqSetting::LowPass, 1, 79.37f, 0.707f },
        { "high shelf", EqSetting::HighShelf, 1, 5000.0f, -6.0f, 0.7f, true, EqSetting::HighPass, 1, 6299.6f, 0.707f },
        // Cuts are heard as what they remove, without being filtered by the band itself as well.
        { "low-pass", EqSetting::LowPass, 2, 1000.0f, 0.0f, 0.70710677f, false, EqSetting::HighPass, 2, 1000.0f, 0.70710677f },
        { "high-pass", EqSetting::HighPass, 1, 1000.0f, 0.0f, 2.0f, false, EqSetting::LowPass, 1, 1000.0f, 2.0f },
        { "notch", EqSetting::Notch, 0, 1000.0f, 0.0f, 1.0f, false, EqSetting::BandPass, 0, 1000.0f, 20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        setBand (rig.bands[4], c.type, c.hz, c.gainDb, c.q, c.slope);
        rig.bands[4].solo = true;

        EqSetting audition;
        setBand (audition, c.auditionType, c.auditionHz, 0.0f, c.auditionQ, c.auditionSlope);

        // Probes below, at and above the band frequency, so both the passband and the skirts are
        // checked.
        for (double hz : { 0.5 * c.hz, (double) c.hz, 1.6 * c.hz })
        {
            SCOPED_TRACE (hz);
            // Cascaded responses add in dB, so a band that stays in the chain contributes its own
            // displayed response on top of the audition's.
            const double expected = displayedDb (audition, hz) + (c.bandStaysInChain ? displayedDb (rig.bands[4], hz) : 0.0);
            const double heard = rig.measuredDb (hz);
            // Below -40 dB only an upper bound is checked, since the measured level there is not
            // expected to track the display within 0.1 dB.
            if (expected > -40.0)
                EXPECT_NEAR (heard, expected, 0.1);
            else
                EXPECT_LT (heard, -35.0);
        }
        EXPECT_TRUE (rig.solo.isActive());
    }
}

TEST (EqSoloProcessorTest, ShelfAuditionFrequencyIsAThirdOfAnOctaveAwayWithinLimits)
{
    struct Case
    {
        int type;
        float hz, expectedHz;
    };
    // Worked cases: 10000 * 2^(1/3) = 12599 Hz; 28000 * 2^(1/3) is about 35280, which is held at
    // 30000; 11 / 2^(1/3) is about 8.73, which is held at 10.
    const Case cases[] = { { EqSetting::LowShelf, 100.0f, 79.37f }, { EqSetting::HighShelf, 10000.0f, 12599.0f },
                           { EqSetting::HighShelf, 28000.0f, 30000.0f }, { EqSetting::LowShelf, 11.0f, 10.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        Rig rig;
        setBand (rig.bands[0], c.type, c.hz, 6.0f, 0.7f, 0);
        rig.bands[0].solo = true;
        std::vector<float> l (64, 0.0f), r (64, 0.0f);
        // One short block lets the solo stage pick up the soloed band before its audition record
        // is read.
        rig.process (l.data(), r.data(), 64);
        const auto& a = rig.solo.getAuditionSetting();
        EXPECT_NEAR (a.frequency, c.expectedHz, c.expectedHz * 0.001f);
        EXPECT_EQ (a.dbOctave, 1);
        EXPECT_EQ (a.type, c.type == EqSetting::LowShelf ? EqSetting::LowPass : EqSetting::HighPass);
    }
}

TEST (EqSoloProcessorTest, BandsWithoutAnAuditionRuleAndNoSoloPassTheChainOutput)
{
    // -1 stands for a bell band that is not soloed; the other types are soloed but have no
    // audition rule.
    for (int type : { (int) EqSetting::BandPass, (int) EqSetting::Tilt, (int) EqSetting::AllPass, -1 })
    {
        SCOPED_TRACE (type);
        Rig rig;
        setBand (rig.bands[2], type < 0 ? EqSetting::Bell : type, 800.0f, 6.0f, 1.0f, 0);
        rig.bands[2].solo = type >= 0;

        std::vector<float> l (1024), r (1024);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = std::sin (0.07f * (float) i);
        // The chain runs on its own so its output can be kept as the solo stage's exact input.
        rig.chain.processBuffer (l.data(), r.data(), 1024);
        const auto l0 = l, r0 = r;
        rig.solo.processBuffer (l.data(), r.data(), 1024);
        EXPECT_EQ (l, l0);
        EXPECT_EQ (r, r0);
        // A soloed band without a rule still reports active, even though the audio passes through
        // untouched.
        EXPECT_EQ (rig.solo.isActive(), type >= 0);
    }
}

TEST (EqSoloProcessorTest, LowestSoloedBandWinsAndTheNextTakesOverWithoutRestart)
{
    Rig rig;
    // Bands 3 and 7 are both soloed; the lower index wins, so the 500 Hz low-pass is heard as a
    // 500 Hz high-pass first.
    setBand (rig.bands[3], EqSetting::LowPass, 500.0f, 0.0f, 0.7f, 1);
    setBand (rig.bands[7], EqSetting::HighPass, 4000.0f, 0.0f, 0.7f, 1);
    rig.bands[3].solo = true;
    rig.bands[7].solo = true;

    std::vector<float> l (256, 0.1f), r (256, 0.1f);
    rig.process (l.data(), r.data(), 256);
    EXPECT_EQ (rig.solo.getAuditionSetting().type, EqSetting::HighPass);
    EXPECT_EQ (rig.solo.getAuditionSetting().frequency, 500.0f);

    rig.bands[3].solo = false;
    rig.process (l.data(), r.data(), 256);
    EXPECT_TRUE (rig.solo.isActive());
    EXPECT_EQ (rig.solo.getAuditionSetting().type, EqSetting::LowPass);
    EXPECT_EQ (rig.solo.getAuditionSetting().frequency, 4000.0f);

    rig.bands[7].solo = false;
    rig.process (l.data(), r.data(), 256);
    EXPECT_FALSE (rig.solo.isActive());
}

TEST (EqSoloProcessorTest, AuditionKeepsItsDesignWhileTheBandIsUnchangedAndGlidesLikeABandWhenItChanges)
{
    // The audition must sound exactly like a band filter that follows the audition's record: designed
    // once while nothing changes (no redesign per block), and gliding the way a band glides when
    // the soloed band changes.
    struct Case
    {
        const char* name;
        int type, slope;
        float hz, q;
        void (*change) (EqSetting&);
        void (*expectedAudition) (EqSetting& audition, const EqSetting& band);
    };

    // Mirrors the bell rule: a copy of the band made into a band-pass, with slope 0 raised to 5.
    const auto asBandPass = [] (EqSetting& a, const EqSetting& band) {
        a = band;
        a.setType (EqSetting::BandPass);
        if (band.dbOctave == 0)
            a.dbOctave = 5;
    };
    const auto asHighPass = [] (EqSetting& a, const EqSetting& band) {
        a = band;
        a.setType (EqSetting::HighPass);
    };

    const Case cases[] = {
        { "bell, unchanged", EqSetting::Bell, 0, 1000.0f, 2.0f, nullptr, asBandPass },
        { "bell, frequency 1 to 1.5 kHz", EqSetting::Bell, 0, 1000.0f, 2.0f, [] (EqSetting& b) { b.frequency = 1500.0f; }, asBandPass },
        { "bell, Q 10 to 1", EqSetting::Bell, 0, 1000.0f, 10.0f, [] (EqSetting& b) { b.q = 1.0f; }, asBandPass },
        { "bell, gain only", EqSetting::Bell, 2, 1000.0f, 2.0f, [] (EqSetting& b) { b.gain = -3.0f; }, asBandPass },
        { "low-pass, frequency 2 to 1 kHz", EqSetting::LowPass, 3, 2000.0f, 0.70710677f, [] (EqSetting& b) { b.frequency = 1000.0f; }, asHighPass },
    };

    // The band changes halfway, so the first 20 blocks test a steady design and the rest test the
    // glide.
    constexpr int numBlocks = 40, changeBlock = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::array<EqSetting, 1> bands;
        setBand (bands[0], c.type, c.hz, 6.0f, c.q, c.slope);
        bands[0].solo = true;
        // The solo stage runs without a chain here, so its output can be compared directly with a
        // lone reference filter.
        EqSoloProcessor solo (bands.data(), 1);
        solo.setSampleRate (sampleRate);

        EqSetting audition;
        c.expectedAudition (audition, bands[0]);
        // Setting changed makes the reference design its coefficients from this record; restart
        // then starts it from that design.
        audition.changed = true;
        EqFilterAdvanced reference (audition);
        reference.setSampleRate (sampleRate);
        reference.restart();

        std::vector<float> l (blockSize), r (blockSize), refL (blockSize), refR (blockSize);
        for (int b = 0; b < numBlocks; ++b)
        {
            if (b == changeBlock && c.change != nullptr)
            {
                c.change (bands[0]);
                bands[0].changed = false; // the band chain's filter takes the flag; the audition must see the change anyway
                c.expectedAudition (audition, bands[0]);
                // Flagging the updated record makes the reference glide to the new design the way
                // a band filter does.
                audition.changed = true;
            }

            for (int i = 0; i < blockSize; ++i)
            {
                // Time is counted across blocks so each tone keeps a continuous phase from one
                // block to the next.
                const double t = (double) (b * blockSize + i) / sampleRate;
                l[(size_t) i] = refL[(size_t) i] = (float) (0.3 * std::sin (2.0 * pi * 1000.0 * t) + 0.2 * std::sin (2.0 * pi * 170.0 * t));
                r[(size_t) i] = refR[(size_t) i] = (float) (0.3 * std::sin (2.0 * pi * 1300.0 * t));
            }
            solo.processBuffer (l.data(), r.data(), blockSize);
            reference.processBuffer (refL.data(), refR.data(), blockSize);
            // Exact equality, not a tolerance: the audition must produce the same samples as the
            // reference, and the first differing block stops the case.
            ASSERT_EQ (l, refL) << "block " << b;
            ASSERT_EQ (r, refR) << "block " << b;
        }
    }
}
