/*
 * Checks that LinearPhaseDesign's incremental redesign matches a design built from nothing. A
 * design is used in the order prepare, takeBands, design, after which getResponse gives four paths
 * of getLength taps each. One test edits a single band's setting between designs, and the other
 * re-prepares for a new rate or half length. Both compare every tap of every path with a fresh
 * object's result, and identical reports the first differing path and tap.
 */
#include "engine/dsp/LinearPhaseDesign.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace
{
constexpr int numBands = 8;
constexpr int halfLength = 400;

/** Bands of several kinds and channel modes across the band, all sounding. */
std::array<EqSetting, numBands> someBands()
{
    std::array<EqSetting, numBands> bands;
    const int types[numBands] = { EqSetting::LowShelf, EqSetting::Bell, EqSetting::Bell, EqSetting::BandPass,
                                  EqSetting::Bell, EqSetting::Notch, EqSetting::Bell, EqSetting::HighShelf };
    for (int i = 0; i < numBands; ++i)
    {
        auto& band = bands[(size_t) i];
        band.setType (types[i]);
        // Frequencies double per band from 80 Hz to 10240 Hz, gains alternate between +5 and -4
        // dB, and Q rises by 0.3 per band.
        band.setFrequency (80.0f * (float) (1 << i));
        band.setGain (i % 2 == 0 ? 5.0f : -4.0f);
        band.setQ (0.8f + 0.3f * (float) i);
        band.setDbOctave (i == 3 || i == 6 ? 2 : 0);
        // Only band 2 runs on the side channel, so the paths do not all carry the same bands.
        band.setMode (i == 2 ? EqSetting::Side : EqSetting::Stereo);
        band.setEnabled (true);
        band.setOn (true);
    }
    return bands;
}

/** The four responses of the last design. */
std::array<std::vector<float>, 4> responsesOf (LinearPhaseDesign& design)
{
    std::array<std::vector<float>, 4> result;
    for (int path = 0; path < 4; ++path)
    {
        // The path index 0 to 3 is cast to the Path enum, and getLength floats are copied from the
        // returned pointer, so later designs cannot change the result.
        const auto* response = design.getResponse (static_cast<LinearPhaseDesign::Path> (path));
        result[(size_t) path].assign (response, response + design.getLength());
    }
    return result;
}

std::array<std::vector<float>, 4> designedFromScratch (const std::array<EqSetting, numBands>& bands, double sampleRate, int half)
{
    // A new object on each call, so nothing from an earlier design can carry over.
    LinearPhaseDesign design (numBands);
    design.prepare (sampleRate, half);
    design.takeBands (bands.data());
    design.design();
    return responsesOf (design);
}

/** Whether two designs gave the same responses, bit for bit; else where they first part. */
testing::AssertionResult identical (const std::array<std::vector<float>, 4>& a, const std::array<std::vector<float>, 4>& b)
{
    for (size_t path = 0; path < 4; ++path)
    {
        if (a[path].size() != b[path].size())
            return testing::AssertionFailure() << "path " << path << ": " << a[path].size() << " against " << b[path].size() << " taps";
        for (size_t n = 0; n < a[path].size(); ++n)
            if (a[path][n] != b[path][n])
                return testing::AssertionFailure() << "path " << path << ", tap " << n << ": " << a[path][n] << " against " << b[path][n];
    }
    return testing::AssertionSuccess();
}

struct Edit
{
    const char* name;
    // Each edit works on an EqSetting in place, through a setter or, for dynamic gain, on the
    // field directly.
    std::function<void (EqSetting&)> apply;
};
} // namespace

TEST (LinearPhaseDesign, ARedesignAfterOneBandChangedEqualsADesignFromScratch)
{
    // The design keeps each band's sampled curve while the band stands still: whatever a band's
    // edit, the redesign must be the one that samples every band anew, bit for bit.
    const Edit edits[] = {
        { "gain", [] (EqSetting& b) { b.setGain (-7.5f); } },
        { "frequency", [] (EqSetting& b) { b.setFrequency (1234.0f); } },
        { "Q", [] (EqSetting& b) { b.setQ (3.3f); } },
        { "type", [] (EqSetting& b) { b.setType (EqSetting::HighShelf); } },
        { "slope", [] (EqSetting& b) { b.setDbOctave (3); } },
        { "crossover Q", [] (EqSetting& b) { b.setUseCrossoverQ (true); } },
        { "gain scale", [] (EqSetting& b) { b.setGainScale (0.5f); } },
        { "dynamic gain", [] (EqSetting& b) { b.currentDynamicGainDb = -3.0f; } },
        { "channel mode", [] (EqSetting& b) { b.setMode (EqSetting::Mid); } },
        { "switched off", [] (EqSetting& b) { b.setOn (false); } },
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        auto bands = someBands();
        LinearPhaseDesign design (numBands);
        design.prepare (48000.0, halfLength);
        design.takeBands (bands.data());
        design.design();

        // Band 4 is a +5 dB bell at 1280 Hz; only it changes, so the other seven bands stay as the
        // design last sampled them.
        edit.apply (bands[4]);
        // The test requires takeBands to return true once a band differs from the last call.
        ASSERT_TRUE (design.takeBands (bands.data()));
        design.design();
        EXPECT_TRUE (identical (responsesOf (design), designedFromScratch (bands, 48000.0, halfLength)));
    }
}

TEST (LinearPhaseDesign, APrepareForAnotherRateOrLengthDesignsEveryBandAnew)
{
    struct Case { const char* name; double rate; int half; };
    const Case cases[] = { { "another rate", 96000.0, halfLength }, { "another length", 48000.0, 3 * halfLength } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bands = someBands();
        LinearPhaseDesign design (numBands);
        design.prepare (48000.0, halfLength);
        design.takeBands (bands.data());
        design.design();

        // The bands are the same as before and only the rate or half length changes, so any curve
        // kept from the 48 kHz, 400-tap design would make the result differ from a fresh one.
        design.prepare (c.rate, c.half);
        design.takeBands (bands.data());
        design.design();
        EXPECT_TRUE (identical (responsesOf (design), designedFromScratch (bands, c.rate, c.half)));
    }
}
