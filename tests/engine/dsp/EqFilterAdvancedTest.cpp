/*
 * Checks that the advanced band filter sounds the way its own display reports. Pair builds a
 * running filter and a display instance from identical records. measuredDb measures a sine through
 * the running filter, and displayedDb reads getMagnitudeInDecibel from the display instance. The
 * tests sweep every type from Bell to AllPass at slopes 0 to 5, and check levels at the set
 * frequency, sloped notches, the flat-top plateau width over the Q range, the dynamic path of
 * low-Q flat tops, and that an off or disabled band leaves samples bit identical.
 */
#include "BandSetup.h"
#include "SineResponse.h"
#include "core/EqSetting.h"
#include "engine/dsp/EqFilterAdvanced.h"
#include "engine/dsp/EqFlatTopBellCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace sine_response;

/** A running band filter and a separate display instance of the same record values. */
struct Pair
{
    EqSetting band, view;
    // These filters are declared after band and view, so each record exists before the filter
    // built on it, because members initialize in declaration order.
    EqFilterAdvanced running { band }, display { view };

    Pair (int type, float hz, float gainDb, float q, int slope)
    {
        setBand (band, type, hz, gainDb, q, slope);
        setBand (view, type, hz, gainDb, q, slope);
        running.setSampleRate (sampleRate);
        display.setSampleRate (sampleRate);
        running.reset();
        // The running filter is only reset. The display instance gets its coefficients here from
        // the record's gain times gainScale, because it is never given audio.
        display.updateSettingsDirectViewEq (view.gain * view.gainScale);
    }

    double measuredDb (double hz)
    {
        return toDb (measure ([this] (float* l, float* r, int n) { running.processBuffer (l, r, n); }, hz, 1.0, 1.0).left);
    }

    double displayedDb (double hz) const { return displayToDb (display.getMagnitudeInDecibel ((float) hz)); }
};

const char* typeName (int t)
{
    static const char* names[] = { "Bell", "LowShelf", "LowPass", "HighShelf", "HighPass", "Notch", "BandPass", "Tilt", "AllPass" };
    // This indexes by the type value directly, so it relies on Bell through AllPass being 0
    // through 8 in this order. The loops below stay inside that span.
    return names[t];
}

struct Setting
{
    float hz, gainDb, q;
};

// The three corners are a moderate boost at Butterworth Q, a narrow deep cut at Q 4, and a wide
// boost at Q 0.025, the bottom of the Q range.
constexpr Setting settings[] = { { 1000.0f, 9.0f, 0.70710677f }, { 4000.0f, -12.0f, 4.0f }, { 200.0f, 6.0f, 0.025f } };
} // namespace

TEST (EqFilterAdvancedTest, RunningFilterFollowsItsDisplayedResponseForEveryTypeAndSlope)
{
    for (int type = EqSetting::Bell; type <= EqSetting::AllPass; ++type)
        for (int slope = 0; slope <= 5; ++slope)
            for (const auto& s : settings)
            {
                SCOPED_TRACE (std::string (typeName (type)) + " slope " + std::to_string (slope) + " at " + std::to_string (s.hz)
                              + " Hz, Q " + std::to_string (s.q));
                Pair p (type, s.hz, s.gainDb, s.q, slope);
                // These frequencies sit below, on and above the set point: for 1000 Hz that is
                // 500, 1000 and 1700 Hz.
                for (double hz : { 0.5 * s.hz, (double) s.hz, 1.7 * s.hz })
                {
                    SCOPED_TRACE (hz);
                    const double shown = p.displayedDb (hz);
                    const double heard = p.measuredDb (hz);
                    ASSERT_TRUE (std::isfinite (heard));
                    // Deep stop-band and notch regions are not matched to 0.05 dB. Where the
                    // display shows more than 40 dB of cut, the measured level need only be below
                    // -35 dB.
                    if (shown > -40.0)
                        EXPECT_NEAR (heard, shown, 0.05);
                    else
                        EXPECT_LT (heard, -35.0);
                }
            }
}

TEST (EqFilterAdvancedTest, LevelAtTheSetFrequencyMatchesTheConstruction)
{
    struct Case
    {
        int type, slope;
        float hz, gainDb, q;
        double expectedDb, tolerance;
    };
    const Case cases[] = {
        { EqSetting::Bell, 0, 1000.0f, 9.0f, 1.0f, 9.0, 0.05 },
        // Flat-top bells: the correction bells lift the plateau centre to the set gain.
        { EqSetting::Bell, 1, 1000.0f, 9.0f, 0.70710677f, 9.0, 0.1 },
        { EqSetting::Bell, 3, 1000.0f, -12.0f, 2.0f, -12.0, 0.1 },
        { EqSetting::Bell, 5, 1000.0f, 12.0f, 0.3f, 12.0, 0.1 },
        // Zero plateau width: the shelves cancel and the bells carry all of it (beyond 16 dB the
        // first bell alone exceeds the band-gain bound).
        { EqSetting::Bell, 2, 1000.0f, 24.0f, 8.0f, 24.0, 0.1 },
        { EqSetting::Bell, 4, 1000.0f, -30.0f, 10.0f, -30.0, 0.1 },
        // Sloped band-pass: 0 dB at the centre.
        { EqSetting::BandPass, 1, 1000.0f, 0.0f, 0.70710677f, 0.0, 0.05 },
        { EqSetting::BandPass, 5, 1000.0f, 0.0f, 12.0f, 0.0, 0.1 },
        { EqSetting::BandPass, 3, 300.0f, 0.0f, 2.0f, 0.0, 0.1 },
        // Notches are deep at the centre, sloped or not.
        { EqSetting::Notch, 0, 1000.0f, 0.0f, 2.0f, -60.0, 1.0e9 },
        { EqSetting::Notch, 2, 1000.0f, 0.0f, 1.0f, -60.0, 1.0e9 },
        // Butterworth corners and shelf midpoints.
        { EqSetting::LowPass, 0, 1000.0f, 0.0f, 0.70710677f, -3.01, 0.05 },
        { EqSetting::HighPass, 3, 1000.0f, 0.0f, 0.70710677f, -3.01, 0.05 },
        { EqSetting::LowShelf, 0, 1000.0f, 12.0f, 0.70710677f, 6.0, 0.1 },
        { EqSetting::HighShelf, 2, 1000.0f, -12.0f, 0.70710677f, -6.0, 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (typeName (c.type)) + " slope " + std::to_string (c.slope) + " Q " + std::to_string (c.q));
        Pair p (c.type, c.hz, c.gainDb, c.q, c.slope);
        const double heard = p.measuredDb (c.hz);
        // A tolerance above 1000 marks the notch cases. They need only fall below -60 dB rather
        // than hit a value.
        if (c.tolerance > 1000.0)
            EXPECT_LT (heard, c.expectedDb);
        else
            EXPECT_NEAR (heard, c.expectedDb, c.tolerance);
    }
}

TEST (EqFilterAdvancedTest, SlopedNotchPassesFarAwayAndCutsAroundTheCentre)
{
    for (int slope : { 1, 2, 4, 5 })
    {
        SCOPED_TRACE (slope);
        Pair p (EqSetting::Notch, 1000.0f, 0.0f, 0.70710677f, slope);
        EXPECT_NEAR (p.measuredDb (60.0), 0.0, 0.5);
        EXPECT_NEAR (p.measuredDb (16000.0), 0.0, 0.5);
        EXPECT_LT (p.measuredDb (1000.0), -40.0);
        // The plain notch cascade of the same Q cuts far less beside the centre.
        Pair plain (EqSetting::Notch, 1000.0f, 0.0f, 0.70710677f, 0);
        // At 1300 Hz, 30 % above the centre, the sloped notch must cut at least 3 dB more than the
        // slope-0 notch of the same Q.
        EXPECT_LT (p.measuredDb (1300.0), plain.measuredDb (1300.0) - 3.0);
    }
}

TEST (EqFilterAdvancedTest, PlateauWidthStaysFiniteOverTheWholeQRange)
{
    struct Case
    {
        float q, semitones, tolerance;
    };
    // Widths are in semitones: 64 at Q 0.025, about 22 at Butterworth Q, none at Q 6.6875, and
    // exactly 0 at Q 40.
    const Case cases[] = { { 0.025f, 64.0f, 0.01f }, { 0.70710677f, 22.0f, 0.5f }, { 6.6875f, 0.0f, 0.01f }, { 40.0f, 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.q);
        EXPECT_NEAR (EqFlatTopBellCalculator::plateauWidth (c.q), c.semitones, c.tolerance);
    }

    // The lowest Q once made the whole band NaN.
    Pair p (EqSetting::Bell, 1000.0f, 6.0f, 0.025f, 3);
    // Slope 3 at Q 0.025 runs the widest plateau through the running filter. The centre must still
    // reach the 6 dB set gain within 0.2 dB.
    EXPECT_NEAR (p.measuredDb (1000.0), 6.0, 0.2);
}

TEST (EqFilterAdvancedTest, DynamicFlatTopOfLowQRunsWithoutCorrectionBellsYetNearItsCurve)
{
    // Up to Q 2 the plateau is wide enough for the shelves alone to come close to the set gain.
    for (float q : { 0.5f, 1.0f, 2.0f })
    {
        SCOPED_TRACE (q);
        Pair p (EqSetting::Bell, 1000.0f, 12.0f, q, 2);
        // Zero offsets in the gain buffer with dynamics switched on put the band on its dynamic
        // path without moving its level. The measured response must still stay within 0.5 dB of
        // the static display.
        std::vector<float> offsets ((size_t) blockSize, 0.0f);
        p.running.setGainBuffer (offsets.data());
        p.band.dynamicEnabled = true;
        p.band.dynamicDirty = true;
        for (double hz : { 500.0, 1000.0, 2000.0 })
            EXPECT_NEAR (p.measuredDb (hz), p.displayedDb (hz), 0.5) << hz;
    }
}

TEST (EqFilterAdvancedTest, DisabledOrOffBandLeavesTheBlockBitIdentical)
{
    for (bool on : { false, true })
    {
        Pair p (EqSetting::Bell, 1000.0f, 9.0f, 1.0f, 3);
        // The two passes cover both switches: on false with enabled true, then on true with
        // enabled false.
        p.band.on = on;
        p.band.enabled = ! on;
        std::vector<float> l (256), r (256);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = std::sin (0.1f * (float) i);
        const auto l0 = l, r0 = r;
        p.running.processBuffer (l.data(), r.data(), 256);
        EXPECT_EQ (l, l0);
        EXPECT_EQ (r, r0);
    }
}
