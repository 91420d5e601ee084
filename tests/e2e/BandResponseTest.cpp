#include "BandCurve.h"
#include "BandParameters.h"
#include "BuiltModules.h"
#include "TestSignals.h"

#include <algorithm>
#include <cmath>

// A fresh instance, driven only through the band parameters a user touches, must sound as the band
// says it does: measured sine gains against textbook values and against the band's own response.
namespace
{
constexpr double sampleRate = 48000.0;
enum class Input
{
    both,    ///< the same sine in both channels
    leftOnly ///< the sine in the left channel, silence in the right
};

struct Levels
{
    double left, right;
};

/** Output level relative to the input sine, per channel, in dB, once the band has settled. */
Levels measureGainDb (vyrhost::PluginSession& session, double hz, Input input, float sineDbfs = -6.0f)
{
    const int numSamples = (int) sampleRate;
    auto signal = vyrhost::makeTestSignal ("sine:" + juce::String (hz) + ":" + juce::String (sineDbfs), 2, numSamples, sampleRate);

    if (! signal.has_value())
    {
        ADD_FAILURE() << "no test signal";
        return {};
    }

    if (input == Input::leftOnly)
        signal->clear (1, 0, numSamples);

    const auto output = session.process (*signal, nullptr, sampleRate, { 512 });
    const int start = numSamples / 2, length = numSamples - start;
    const auto reference = signal->getRMSLevel (0, start, length);
    const auto dB = [&] (int channel) { return 20.0 * std::log10 (std::max ((double) output.getRMSLevel (channel, start, length), 1.0e-12) / reference); };
    return { dB (0), dB (1) };
}

constexpr int sectionsForSlope[] = { 1, 2, 3, 4, 6, 8 };
const double twelveDbLinear = std::pow (10.0, 12.0 / 20.0);

struct BandCase
{
    const char* name;
    int type;
    float hz, gainDb;
    int slope, mode;
    Input input;
    double probeHz;
    double textbookLeftDb, textbookRightDb;
};

std::vector<BandCase> bandCases()
{
    using T = EqSetting::Type;
    std::vector<BandCase> cases {
        { "bell gain at its centre", T::Bell, 1000.0f, 12.0f, 0, EqSetting::Stereo, Input::both, 1000.0, 12.0, 12.0 },
        { "low shelf half gain at the midpoint", T::LowShelf, 1000.0f, 12.0f, 0, EqSetting::Stereo, Input::both, 1000.0, 6.0, 6.0 },
        { "low shelf full gain far below", T::LowShelf, 1000.0f, 12.0f, 0, EqSetting::Stereo, Input::both, 20.0, 12.0, 12.0 },
        { "high shelf half gain at the midpoint", T::HighShelf, 1000.0f, -12.0f, 0, EqSetting::Stereo, Input::both, 1000.0, -6.0, -6.0 },
        { "notch depth", T::Notch, 1000.0f, 0.0f, 0, EqSetting::Stereo, Input::both, 1000.0, -100.0, -100.0 },
        { "tilt low end", T::Tilt, 1000.0f, 6.0f, 0, EqSetting::Stereo, Input::both, 20.0, -6.0, -6.0 },
        { "tilt high end", T::Tilt, 1000.0f, 6.0f, 0, EqSetting::Stereo, Input::both, 20000.0, 6.0, 6.0 },
        { "left-only bell leaves the right channel", T::Bell, 1000.0f, 12.0f, 0, EqSetting::Left, Input::both, 1000.0, 12.0, 0.0 },
        { "mid bell on a centred signal", T::Bell, 1000.0f, 12.0f, 0, EqSetting::Mid, Input::both, 1000.0, 12.0, 12.0 },
        { "side bell on a one-sided signal", T::Bell, 1000.0f, 12.0f, 0, EqSetting::Side, Input::leftOnly, 1000.0,
          20.0 * std::log10 ((twelveDbLinear + 1.0) / 2.0), 20.0 * std::log10 ((twelveDbLinear - 1.0) / 2.0) },
    };

    // Butterworth cascades at the default Q: half power at the corner, whatever the slope.
    for (int slope = 0; slope <= 5; ++slope)
        for (const auto type : { T::HighPass, T::LowPass })
            cases.push_back ({ type == T::HighPass ? "high-pass corner" : "low-pass corner", type, 1000.0f, 0.0f, slope,
                               EqSetting::Stereo, Input::both, 1000.0, -3.0103, -3.0103 });

    return cases;
}

class BandResponseTest : public testing::TestWithParam<BuiltModule>
{
};

TEST_P (BandResponseTest, FreshInstanceBandsMeasureAsTheirCurveAndTheTextbookSay)
{
    for (const auto& c : bandCases())
    {
        SCOPED_TRACE (juce::String (c.name) + ", slope " + juce::String (c.slope) + ", probe " + juce::String (c.probeHz) + " Hz");
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);

        // Only what a user touches: the band's switch, then type, frequency, gain, slope and mode
        // where they differ from a new band's.
        bandParameter (*session, 1, onParameter).setValueNotifyingHost (1.0f);

        if (c.type != EqSetting::Bell)
            bandParameter (*session, 1, typeParameter).setValueNotifyingHost ((float) c.type / 7.0f);
        if (c.hz != 1000.0f)
            bandParameter (*session, 1, frequencyParameter).setValueNotifyingHost (normalisedFrequency (c.hz));
        if (c.gainDb != 0.0f)
            bandParameter (*session, 1, gainParameter).setValueNotifyingHost (normalisedGain (c.gainDb));
        if (c.slope != 0)
            bandParameter (*session, 1, octaveParameter).setValueNotifyingHost ((float) c.slope / 5.0f);
        if (c.mode != EqSetting::Stereo)
            bandParameter (*session, 1, modeParameter).setValueNotifyingHost ((float) c.mode / 4.0f);

        const auto measured = measureGainDb (*session, c.probeHz, c.input);

        if (c.type == EqSetting::Notch)
        {
            EXPECT_LT (measured.left, -50.0);
            EXPECT_LT (measured.right, -50.0);
            continue;
        }

        // Textbook, within the band filters' documented accuracy.
        EXPECT_NEAR (measured.left, c.textbookLeftDb, 0.1);
        EXPECT_NEAR (measured.right, c.textbookRightDb, 0.1);

        // The band's own curve: the channels the band acts on follow it.
        const auto shown = displayedDb (c.type, c.hz, c.gainDb, c.slope, c.probeHz);

        if (c.mode == EqSetting::Stereo || c.mode == EqSetting::Mid)
        {
            EXPECT_NEAR (measured.left, shown, 0.05);
            EXPECT_NEAR (measured.right, shown, 0.05);
        }
        else if (c.mode == EqSetting::Left)
        {
            EXPECT_NEAR (measured.left, shown, 0.05);
        }
        else
        {
            const auto g = std::pow (10.0, shown / 20.0);
            EXPECT_NEAR (measured.left, 20.0 * std::log10 ((g + 1.0) / 2.0), 0.05);
            EXPECT_NEAR (measured.right, 20.0 * std::log10 (std::abs (g - 1.0) / 2.0), 0.05);
        }
    }
}

// Far below its corner a high-pass falls 12 dB per octave for each of its sections. Measured over
// half an octave where the Butterworth curve is within 0.05 dB of its asymptote and the level
// stays well above the float noise floor; at a 1 kHz corner the bilinear transform's frequency
// warping is negligible.
TEST_P (BandResponseTest, HighPassFallsTwelveDbPerOctavePerSectionFarFromItsCorner)
{
    constexpr double octavesBelow[] = { 3.0, 2.0, 1.5, 1.0, 0.75, 0.5 };

    for (int slope = 0; slope <= 5; ++slope)
    {
        SCOPED_TRACE ("slope " + std::to_string (slope));
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);
        bandParameter (*session, 1, onParameter).setValueNotifyingHost (1.0f);
        bandParameter (*session, 1, typeParameter).setValueNotifyingHost ((float) EqSetting::HighPass / 7.0f);
        
        if (slope != 0)
            bandParameter (*session, 1, octaveParameter).setValueNotifyingHost ((float) slope / 5.0f);

        const auto nearHz = 1000.0 * std::pow (2.0, -octavesBelow[slope]);
        const auto farHz = nearHz / std::sqrt (2.0);
        const auto nearDb = measureGainDb (*session, nearHz, Input::both).left;
        const auto farDb = measureGainDb (*session, farHz, Input::both).left;

        // Each two-pole section: 40 log10 (2) = 12.04 dB per octave.
        EXPECT_NEAR ((nearDb - farDb) * 2.0, 40.0 * std::log10 (2.0) * sectionsForSlope[slope], 0.1);
        EXPECT_NEAR (nearDb, displayedDb (EqSetting::HighPass, 1000.0f, 0.0f, slope, nearHz), 0.05);
        EXPECT_NEAR (farDb, displayedDb (EqSetting::HighPass, 1000.0f, 0.0f, slope, farHz), 0.05);
    }
}

// A dynamic bell with auto threshold off (as a new band shows it) follows its static curve: the
// detector reads three times the RMS of its band, a 10:1 soft knee of 20 dB turns the excess over
// the threshold into a cut of 0.9 dB per dB, limited to the range.
TEST_P (BandResponseTest, DynamicBellFollowsItsStaticCurveWithTheThresholdShown)
{
    constexpr float thresholdDb = -40.0f, rangeDb = -24.0f, knee = 20.0f;

    const auto staticCurveDb = [&] (float sineDbfs)
    {
        const auto level = sineDbfs + 20.0 * std::log10 (3.0 / std::sqrt (2.0));
        const auto d = level - thresholdDb;

        if (d <= -knee / 2)
            return 0.0;

        const auto cut = d <= knee / 2 ? (d + knee / 2) * (d + knee / 2) * -0.9 / (2.0 * knee) : d * -0.9;
        return std::max (cut, (double) rangeDb);
    };

    for (const auto sineDbfs : { -60.0f, -45.0f, -30.0f, -10.0f })
    {
        SCOPED_TRACE (juce::String (sineDbfs) + " dBFS");
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);

        bandParameter (*session, 0, onParameter).setValueNotifyingHost (1.0f);
        bandParameter (*session, 0, dynamicEnabledParameter).setValueNotifyingHost (1.0f);
        bandParameter (*session, 0, rangeParameter).setValueNotifyingHost (normalisedRange (rangeDb));
        bandParameter (*session, 0, thresholdParameter).setValueNotifyingHost (normalisedThreshold (thresholdDb));
        ASSERT_EQ (bandParameter (*session, 0, autoThresholdParameter).getValue(), 0.0f);

        const auto measured = measureGainDb (*session, 1000.0, Input::both, sineDbfs);
        EXPECT_NEAR (measured.left, staticCurveDb (sineDbfs), 0.3);
        EXPECT_NEAR (measured.right, staticCurveDb (sineDbfs), 0.3);
    }
}

// The gain scale scales a band's gain and its dynamic range alike, and the band's total gain, static
// plus dynamic, stays within +-36 dB. A dynamic band held at the end of its range (threshold -100 dB,
// attack 0) therefore measures clamp (scale x (gain + range), -36, +36) dB, whatever its type.
TEST_P (BandResponseTest, DynamicBandAtTheEndOfItsRangeMeasuresTheScaledTotalWithinTheBandLimit)
{
    constexpr int gainScaleParameter = 7; // host order, the same in every format
    using T = EqSetting::Type;

    struct DynamicType
    {
        const char* name;
        int type, slope;
        float q, hz;
        double probeHz;     ///< where the band reaches its full gain
        double textbookDb;  ///< how close it comes to it by design
    };
    const DynamicType types[] = {
        { "bell", T::Bell, 0, 0.7071f, 1000.0f, 1000.0, 0.1 },
        { "flat-top bell", T::Bell, 2, 4.0f, 1000.0f, 1000.0, 0.3 },
        { "low shelf", T::LowShelf, 0, 0.7071f, 1000.0f, 20.0, 0.1 },
        { "high shelf", T::HighShelf, 0, 0.7071f, 250.0f, 12000.0, 0.1 },
    };

    struct GainAndRange
    {
        float gainDb, rangeDb;
    };
    const GainAndRange settings[] = { { -24.0f, 12.0f }, { -36.0f, 36.0f }, { 36.0f, -36.0f }, { 24.0f, 12.0f } };

    for (const auto& t : types)
        for (const auto& s : settings)
            for (const float scale : { 0.5f, 1.0f, 1.5f, 2.0f })
            {
                const auto expectedDb = std::clamp (scale * (s.gainDb + s.rangeDb), -36.0f, 36.0f);
                SCOPED_TRACE (testing::Message() << t.name << ", gain " << s.gainDb << " dB, range " << s.rangeDb << " dB, scale "
                                                 << scale * 100.0f << " %: expected " << expectedDb << " dB");
                auto session = loadModule (GetParam());
                ASSERT_NE (session, nullptr);

                session->getInstance().getParameters()[gainScaleParameter]->setValueNotifyingHost (scale / 2.0f);
                bandParameter (*session, 1, onParameter).setValueNotifyingHost (1.0f);
                if (t.type != T::Bell)
                    bandParameter (*session, 1, typeParameter).setValueNotifyingHost ((float) t.type / 7.0f);
                bandParameter (*session, 1, frequencyParameter).setValueNotifyingHost (normalisedFrequency (t.hz));
                bandParameter (*session, 1, qParameter).setValueNotifyingHost (normalisedQ (t.q));
                bandParameter (*session, 1, gainParameter).setValueNotifyingHost (normalisedGain (s.gainDb));
                if (t.slope != 0)
                    bandParameter (*session, 1, octaveParameter).setValueNotifyingHost ((float) t.slope / 5.0f);
                bandParameter (*session, 1, dynamicEnabledParameter).setValueNotifyingHost (1.0f);
                bandParameter (*session, 1, rangeParameter).setValueNotifyingHost (normalisedRange (s.rangeDb));
                bandParameter (*session, 1, thresholdParameter).setValueNotifyingHost (normalisedThreshold (-100.0f));
                bandParameter (*session, 1, attackParameter).setValueNotifyingHost (0.0f);

                const auto measured = measureGainDb (*session, t.probeHz, Input::both);

                // Textbook: the full gain where the band reaches it, and the band's own curve at that gain.
                EXPECT_NEAR (measured.left, expectedDb, t.textbookDb);
                EXPECT_NEAR (measured.right, expectedDb, t.textbookDb);
                const auto shown = displayedDb (t.type, t.hz, expectedDb, t.slope, t.probeHz, t.q);
                EXPECT_NEAR (measured.left, shown, 0.05);
                EXPECT_NEAR (measured.right, shown, 0.05);
            }
}

INSTANTIATE_TEST_SUITE_P (Modules, BandResponseTest, testing::ValuesIn (builtModules()), moduleName);
} // namespace
