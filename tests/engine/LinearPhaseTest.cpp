#include "../core/BareProcessor.h"

#include "core/Params.h"
#include "engine/EqEngine.h"
#include "engine/ProcessingMode.h"
#include "engine/dsp/RealFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

namespace
{
/** An engine in one processing mode, prepared for one rate: the mode is set before prepare, as a
    host restores a state before it plays. */
struct LinearPhaseFixture
{
    LinearPhaseFixture (ProcessingMode::Mode mode, double rate, int blockSize = 256)
        : sampleRate (rate), block (blockSize)
    {
        set ("processing", (float) mode);
        engine.setSampleRate ((float) rate);
        engine.prepare (blockSize, rate);
        engine.reset();
    }

    void set (const juce::String& id, float plainValue)
    {
        auto* p = params.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    void run (std::vector<float>& left, std::vector<float>& right)
    {
        const auto n = (int) left.size();
        for (int start = 0; start < n; start += block)
            engine.process (left.data() + start, right.data() + start, nullptr, nullptr, std::min (block, n - start));
    }

    /** Silence, with time for the designer to take the bands. */
    void settle (double seconds = 0.45)
    {
        for (int i = 0; i < 10; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            std::vector<float> l ((size_t) (seconds * sampleRate / 10), 0.0f), r = l;
            run (l, r);
        }
    }

    /** Impulse responses of both channels to an impulse on the left, then on the right. */
    std::array<std::vector<float>, 4> impulseResponses (int length)
    {
        std::array<std::vector<float>, 4> result;
        for (int side = 0; side < 2; ++side)
        {
            std::vector<float> l ((size_t) length, 0.0f), r = l;
            (side == 0 ? l : r)[0] = 1.0f;
            run (l, r);
            result[(size_t) (2 * side)] = l;
            result[(size_t) (2 * side + 1)] = r;
        }
        return result;
    }

    double sampleRate;
    int block;
    BareProcessor processor;
    Params params { processor };
    EqEngine engine { params };
};

/** Sixteen stereo bands of every gain-carrying kind across the band, as a mix might use them. */
void setSixteenBands (juce::Array<EqSetting>& bands, double lowestHz = 120.0, int mode = EqSetting::Stereo)
{
    struct Row { int type; float hz, gainDb, q; int slope; };
    const Row rows[] = {
        { EqSetting::LowShelf, 120.0f, 4.0f, 0.7f, 0 }, { EqSetting::Bell, 180.0f, -3.0f, 1.0f, 0 },
        { EqSetting::Bell, 250.0f, 2.5f, 1.5f, 0 },     { EqSetting::Bell, 400.0f, -4.0f, 2.0f, 0 },
        { EqSetting::Bell, 630.0f, 3.0f, 1.0f, 0 },     { EqSetting::Bell, 900.0f, -2.0f, 3.0f, 0 },
        { EqSetting::Bell, 1300.0f, 5.0f, 0.8f, 0 },    { EqSetting::Bell, 2000.0f, -6.0f, 4.0f, 0 },
        { EqSetting::Bell, 2800.0f, 2.0f, 1.2f, 0 },    { EqSetting::Bell, 3600.0f, -3.5f, 2.5f, 0 },
        { EqSetting::Bell, 4500.0f, 4.0f, 1.0f, 0 },    { EqSetting::Bell, 6000.0f, -2.5f, 1.8f, 0 },
        { EqSetting::Bell, 8000.0f, 3.0f, 0.9f, 0 },    { EqSetting::Bell, 10000.0f, -4.0f, 3.0f, 0 },
        { EqSetting::Bell, 13000.0f, 2.0f, 1.0f, 0 },   { EqSetting::HighShelf, 15000.0f, -3.0f, 0.7f, 0 },
    };

    for (int i = 0; i < 16; ++i)
    {
        auto& band = bands.getReference (i);
        const auto& row = rows[i];
        band.setType (row.type);
        band.setFrequency (std::min (row.hz * (float) (lowestHz / 120.0), 18000.0f));
        band.setGain (row.gainDb);
        band.setQ (row.q);
        band.setDbOctave (row.slope);
        band.setMode (mode);
        band.setEnabled (true);
        band.setOn (true);
    }
}

/** The curve of the stereo bands at hz in dB, as the curve view computes it. */
double curveDb (juce::Array<EqSetting>& bands, double sampleRate, double hz)
{
    double total = 0.0;
    for (auto& record : bands)
    {
        if (! record.on || ! record.enabled)
            continue;
        EqSetting copy (record);
        EqFilterAdvanced filter (copy);
        filter.setSampleRate ((float) sampleRate);
        filter.updateSettingsDirectViewEq (copy.gainScale * copy.gain);
        // The display scale is 6 dB per doubling; the true level is 20 log10 of the magnitude.
        total += 20.0 * std::log10 (std::exp2 (filter.getMagnitudeInDecibel ((float) hz) / 6.0));
    }
    return total;
}

/** Magnitude in dB of a response at hz (direct sum: exact at any frequency). */
double responseDb (const std::vector<float>& h, double sampleRate, double hz)
{
    std::complex<double> sum;
    const auto w = -2.0 * 3.14159265358979323846 * hz / sampleRate;
    for (size_t n = 0; n < h.size(); ++n)
        if (h[n] != 0.0f)
            sum += (double) h[n] * std::polar (1.0, w * (double) n);
    return 20.0 * std::log10 (std::abs (sum));
}

/** Largest deviation from symmetry about centre, relative to the largest tap. */
double asymmetry (const std::vector<float>& h, int centre)
{
    double peak = 0.0, worst = 0.0;
    for (int k = 0; k <= centre && centre + k < (int) h.size(); ++k)
    {
        peak = std::max ({ peak, (double) std::abs (h[(size_t) (centre + k)]) });
        worst = std::max (worst, (double) std::abs (h[(size_t) (centre + k)] - h[(size_t) (centre - k)]));
    }
    return worst / peak;
}

int peakIndex (const std::vector<float>& h)
{
    return (int) std::distance (h.begin(), std::max_element (h.begin(), h.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
}
} // namespace

//==============================================================================
TEST (LinearPhase, SixteenBandsKeepTheCurveWithAResponseSymmetricAboutTheLatency)
{
    // The lowest band sits at 1.5 times the lowest frequency that must hold, and the rest spread
    // over the band above it.
    struct Case { ProcessingMode::Mode mode; double rate; double lowestHz; };
    const Case cases[] = {
        { ProcessingMode::linearPhaseLow, 48000.0, 2500.0 },  { ProcessingMode::linearPhaseLow, 192000.0, 2500.0 },
        { ProcessingMode::linearPhaseMedium, 44100.0, 40.0 }, { ProcessingMode::linearPhaseMedium, 48000.0, 40.0 },
        { ProcessingMode::linearPhaseMedium, 96000.0, 40.0 }, { ProcessingMode::linearPhaseMedium, 192000.0, 40.0 },
        { ProcessingMode::linearPhaseHigh, 48000.0, 20.0 },   { ProcessingMode::linearPhaseHigh, 192000.0, 20.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << ProcessingMode::names[(size_t) c.mode] << " at " << c.rate);
        LinearPhaseFixture f (c.mode, c.rate);
        setSixteenBands (f.engine.eqSettings, c.lowestHz * 1.5);
        f.settle();

        const auto latency = ProcessingMode::latencySamples (c.mode, c.rate);
        const auto responses = f.impulseResponses (2 * latency + 64);
        const auto& leftToLeft = responses[0];

        EXPECT_EQ (peakIndex (leftToLeft), latency);
        EXPECT_LT (asymmetry (leftToLeft, latency), 1.0e-5);
        EXPECT_LT (*std::max_element (responses[1].begin(), responses[1].end()), 1.0e-6f) << "the left leaks into the right";

        double worst = 0.0, worstHz = 0.0;
        for (double hz = c.lowestHz; hz <= 20000.0; hz *= std::pow (2.0, 1.0 / 24.0))
        {
            const auto error = std::abs (responseDb (leftToLeft, c.rate, hz) - curveDb (f.engine.eqSettings, c.rate, hz));
            if (error > worst)
                std::tie (worst, worstHz) = std::tie (error, hz);
        }
        std::cout << ProcessingMode::names[(size_t) c.mode] << " " << c.rate << " Hz: latency " << latency << " samples, worst "
                  << worst << " dB at " << worstHz << " Hz\n";
        EXPECT_LT (worst, 0.1) << "at " << worstHz << " Hz";
    }
}

TEST (LinearPhase, DynamicBandFollowsTheDetectorAsInZeroLatency)
{
    // A dynamic bell at 1 kHz pulling down by up to 12 dB above -30 dB, fed a tone at -6 dBFS: the
    // steady level of the tone is what the detector settles the band's gain to.
    const auto steadyLevelDb = [] (ProcessingMode::Mode mode)
    {
        LinearPhaseFixture f (mode, 48000.0, 512);
        f.engine.setOffline (true);
        auto& band = f.engine.eqSettings.getReference (0);
        band.setType (EqSetting::Bell);
        band.setFrequency (1000.0f);
        band.setQ (1.0f);
        band.setGain (0.0f);
        band.setEnabled (true);
        band.setOn (true);
        band.setDynamicEnabled (true);
        band.setDynamicAutoThreshold (false);
        band.setDynamicRange (-12.0f);
        band.setDynamicThresholdDb (-30.0f);

        const int length = 96000;
        std::vector<float> l ((size_t) length), r;
        for (int i = 0; i < length; ++i)
            l[(size_t) i] = 0.5f * (float) std::sin (2.0 * 3.14159265358979323846 * 1000.0 * i / 48000.0);
        r = l;
        f.run (l, r);

        double sum = 0.0;
        for (int i = length - 9600; i < length; ++i)
            sum += (double) l[(size_t) i] * l[(size_t) i];
        return 10.0 * std::log10 (sum / 9600.0) - 20.0 * std::log10 (0.5 / std::sqrt (2.0));
    };

    const auto zeroLatency = steadyLevelDb (ProcessingMode::zeroLatency);
    const auto medium = steadyLevelDb (ProcessingMode::linearPhaseMedium);
    std::cout << "dynamic bell at 1 kHz: zero latency " << zeroLatency << " dB, linear phase medium " << medium << " dB\n";

    EXPECT_LT (zeroLatency, -3.0) << "the band acts";
    EXPECT_NEAR (medium, zeroLatency, 0.2);
}

TEST (LinearPhase, MidAndSideBandsShapeTheMidAndTheSideByTheirOwnCurves)
{
    // Mid bands on the mid, side bands on the side, stereo bands on both: a mid signal (equal
    // channels) hears the mid and stereo bands' curve, a side signal (opposite channels) the side
    // and stereo bands' curve, and neither leaks into the other.
    LinearPhaseFixture f (ProcessingMode::linearPhaseMedium, 48000.0);
    setSixteenBands (f.engine.eqSettings, 120.0);
    for (int i = 0; i < 16; ++i)
        f.engine.eqSettings.getReference (i).setMode (i % 3 == 0 ? EqSetting::Mid : (i % 3 == 1 ? EqSetting::Side : EqSetting::Stereo));
    f.settle();

    const auto latency = ProcessingMode::latencySamples (ProcessingMode::linearPhaseMedium, 48000.0);
    const auto responses = f.impulseResponses (2 * latency + 64);
    std::vector<float> mid (responses[0].size()), side (mid.size());
    float leak = 0.0f;
    for (size_t n = 0; n < mid.size(); ++n)
    {
        // What equal inputs leave on the side, and opposite ones on the mid.
        leak = std::max ({ leak, std::abs ((responses[0][n] + responses[2][n]) - (responses[1][n] + responses[3][n])),
                           std::abs ((responses[0][n] - responses[2][n]) + (responses[1][n] - responses[3][n])) });
        // A left impulse gives (L, R) = (a, c), a right one (b, d): equal inputs give a + b and c + d,
        // opposite ones a - b and c - d.
        mid[n] = 0.5f * (responses[0][n] + responses[2][n]) + 0.5f * (responses[1][n] + responses[3][n]);
        side[n] = 0.5f * (responses[0][n] - responses[2][n]) - 0.5f * (responses[1][n] - responses[3][n]);
    }

    const auto curveOf = [&] (int leftOut)
    {
        return [&, leftOut] (double hz)
        {
            double total = 0.0;
            for (int i = 0; i < 16; ++i)
            {
                auto& record = f.engine.eqSettings.getReference (i);
                if (record.mode == leftOut)
                    continue;
                EqSetting copy (record);
                EqFilterAdvanced filter (copy);
                filter.setSampleRate (48000.0f);
                filter.updateSettingsDirectViewEq (copy.gainScale * copy.gain);
                total += 20.0 * std::log10 (std::exp2 (filter.getMagnitudeInDecibel ((float) hz) / 6.0));
            }
            return total;
        };
    };
    const auto midCurve = curveOf (EqSetting::Side);
    const auto sideCurve = curveOf (EqSetting::Mid);

    double worstMid = 0.0, worstSide = 0.0;
    for (double hz = 100.0; hz <= 20000.0; hz *= std::pow (2.0, 1.0 / 12.0))
    {
        worstMid = std::max (worstMid, std::abs (responseDb (mid, 48000.0, hz) - midCurve (hz)));
        worstSide = std::max (worstSide, std::abs (responseDb (side, 48000.0, hz) - sideCurve (hz)));
    }
    std::cout << "mid/side in linear phase medium: worst mid " << worstMid << " dB, worst side " << worstSide << " dB\n";
    EXPECT_LT (worstMid, 0.1);
    EXPECT_LT (worstSide, 0.1);
    EXPECT_LT (asymmetry (mid, latency), 1.0e-5);
    EXPECT_LT (leak, 1.0e-5f);
}

TEST (LinearPhase, BypassedOutputKeepsTheLatencyWhileARestoreHoldsTheBands)
{
    // A restore stops the bands from running; the bypassed output must not jump ahead in time by
    // the latency the host still counts on, neither during the restore nor after it.
    LinearPhaseFixture f (ProcessingMode::linearPhaseLow, 48000.0);
    f.set ("bypass", 1.0f);
    f.settle();
    const auto latency = ProcessingMode::latencySamples (ProcessingMode::linearPhaseLow, 48000.0);

    for (const bool restoring : { true, false })
    {
        SCOPED_TRACE (restoring ? "during the restore" : "after it");
        if (restoring)
            f.engine.beginRestore();
        std::vector<float> left (1024, 0.0f), right = left;
        left[100] = 1.0f;
        right[200] = 0.5f;
        f.run (left, right);
        if (restoring)
            f.engine.endRestore();

        EXPECT_EQ (left[(size_t) (100 + latency)], 1.0f);
        EXPECT_EQ (right[(size_t) (200 + latency)], 0.5f);
        EXPECT_EQ (std::count (left.begin(), left.end(), 0.0f), 1023);
        EXPECT_EQ (std::count (right.begin(), right.end(), 0.0f), 1023);
    }
}

TEST (LinearPhase, AnalyserShowsTheDrySignalAsLateAsTheProcessedOne)
{
    // A tone starts after silence: until the latency has passed, the processed output is still
    // silent, and so must the spectrum before the equalizer be, or the two curves show different
    // moments. The high mode's latency is longer than the analyser's hop.
    LinearPhaseFixture f (ProcessingMode::linearPhaseHigh, 48000.0, 512);
    f.engine.editorShowing = true;
    f.settle();

    const auto latency = ProcessingMode::latencySamples (ProcessingMode::linearPhaseHigh, 48000.0);
    auto& analyzer = f.engine.analyzers->getAnalyzer();
    const auto loudest = [&analyzer] (const SpectrumBin* bins)
    {
        double most = 0.0;
        for (int i = 0; i < analyzer.getBinCount(); ++i)
            most = std::max (most, bins[i].magnitude.load());
        return most;
    };

    int played = 0;
    const auto playTone = [&] (int samples)
    {
        std::vector<float> l ((size_t) samples), r;
        for (auto& x : l)
            x = 0.5f * (float) std::sin (2.0 * 3.14159265358979 * 1000.0 * played++ / 48000.0);
        r = l;
        f.run (l, r);
    };

    // Long enough for frames of the analyser to take the dry tone in, short of the latency.
    ASSERT_LT (analyzer.getHopSize(), latency - 64);
    playTone (latency - 64);
    EXPECT_EQ (loudest (analyzer.getOutputBins()), 0.0) << "the processed tone is still on its way";
    EXPECT_EQ (loudest (analyzer.getInputBins()), 0.0) << "the dry tone shows before the processed one";

    playTone (latency + 4 * analyzer.getFftSize());
    EXPECT_GT (loudest (analyzer.getInputBins()), 0.0);
    EXPECT_GT (loudest (analyzer.getOutputBins()), 0.0);
}
