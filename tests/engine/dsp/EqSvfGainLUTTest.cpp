#include "core/EqSetting.h"
#include "engine/dsp/EqBellFlatTopLUT.h"
#include "engine/dsp/EqCalculationUtility.h"
#include "engine/dsp/EqFilterBase.h"
#include "engine/dsp/EqSvfGainLUT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using Table = EqSvfGainLUT<StateVariableFilterMultiChannelQuarl<2>>;

void expectEntry (const GainTableEntry& a, const GainTableEntry& b, double tolerance = 0.0)
{
    EXPECT_NEAR (a.g, b.g, tolerance);
    EXPECT_NEAR (a.k, b.k, tolerance);
    EXPECT_NEAR (a.m0, b.m0, tolerance);
    EXPECT_NEAR (a.m1, b.m1, tolerance);
    EXPECT_NEAR (a.m2, b.m2, tolerance);
}

GainTableEntry designed (float gainDb, float hz, float q, FLT_TYPE shape, float fs)
{
    StateVariableFilterMultiChannelQuarl<2> kernel;
    kernel.sampleRate = fs;
    kernel.invSampleRate = 1.0f / fs;
    kernel.amplitude = fastPow2 (0.0830466151f * gainDb);
    kernel.amplitudeRoot = fastPow2 (0.5f * fastLog2 (kernel.amplitude));
    kernel.gainDb = gainDb;
    kernel.update (hz, q, shape);
    return { kernel.g, kernel.k, kernel.m0, kernel.m1, kernel.m2 };
}

GainTableEntry average (const GainTableEntry& a, const GainTableEntry& b)
{
    return { (a.g + b.g) / 2, (a.k + b.k) / 2, (a.m0 + b.m0) / 2, (a.m1 + b.m1) / 2, (a.m2 + b.m2) / 2 };
}
} // namespace

TEST (EqSvfGainLUTTest, RowsHoldTheDesignAtTheirGainAndInterpolateBetween)
{
    Table table;
    table.setSampleRate (48000.0f);
    EXPECT_FALSE (table.hasData());
    table.buildTable (1000.0f, 1.0f, Bell, -12.0f, 0.0f);
    ASSERT_TRUE (table.hasData());

    struct Case { float gainDb, offsetDb; GainTableEntry expected; };
    const Case cases[] = {
        { -12.0f, 0.0f, designed (-12.0f, 1000.0f, 1.0f, Bell, 48000.0f) },
        { -6.0f, 0.5f, designed (-5.5f, 1000.0f, 1.0f, Bell, 48000.0f) },
        { -30.0f, 0.0f, designed (-12.0f, 1000.0f, 1.0f, Bell, 48000.0f) }, // below the first row
        { 0.0f, 0.0f, designed (0.0f, 1000.0f, 1.0f, Bell, 48000.0f) },
        { 5.0f, 3.0f, designed (0.0f, 1000.0f, 1.0f, Bell, 48000.0f) },     // beyond the last row
        { -3.0f, -0.25f, average (designed (-3.5f, 1000.0f, 1.0f, Bell, 48000.0f), designed (-3.0f, 1000.0f, 1.0f, Bell, 48000.0f)) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.gainDb << " + " << c.offsetDb);
        expectEntry (table.sample (c.gainDb, c.offsetDb), c.expected, 1e-12);
    }
}

TEST (EqSvfGainLUTTest, EmptyRangeGivesOneRowForEveryLookup)
{
    Table table;
    table.setSampleRate (44100.0f);
    table.buildTable (300.0f, 0.7f, LowShelf, 4.0f, 4.0f);
    ASSERT_TRUE (table.hasData());
    const auto row = designed (4.0f, 300.0f, 0.7f, LowShelf, 44100.0f);
    for (float gain : { -36.0f, 0.0f, 4.0f, 4.25f, 36.0f })
        expectEntry (table.sample (gain, 0.0f), row);
}

TEST (EqSvfGainLUTTest, GainsBeyond36DecibelsAreClamped)
{
    Table table;
    table.setSampleRate (48000.0f);
    table.buildTable (1000.0f, 2.0f, HighShelf, -80.0f, 80.0f); // no more rows than +-36 dB needs
    expectEntry (table.sample (50.0f, 0.0f), designed (36.0f, 1000.0f, 2.0f, HighShelf, 48000.0f));
    expectEntry (table.sample (-30.0f, -30.0f), designed (-36.0f, 1000.0f, 2.0f, HighShelf, 48000.0f));
    expectEntry (table.sample (std::nanf (""), 0.0f), designed (-36.0f, 1000.0f, 2.0f, HighShelf, 48000.0f));
}

TEST (EqSvfGainLUTTest, SetSampleRateAndClearDropTheData)
{
    Table table;
    table.setSampleRate (48000.0f);
    table.buildTable (1000.0f, 1.0f, Bell, 0.0f, 6.0f);
    table.clear();
    EXPECT_FALSE (table.hasData());
    table.buildTable (1000.0f, 1.0f, Bell, 0.0f, 6.0f);
    table.setSampleRate (96000.0f);
    EXPECT_FALSE (table.hasData());
    table.buildTable (1000.0f, 1.0f, Bell, 6.0f, 0.0f); // reversed range: nothing to hold
    EXPECT_FALSE (table.hasData());
}

//==============================================================================
namespace
{
/** A calculator whose first correction bell carries half the total gain at Q 2. */
struct HalfGainCalculator : IEqBellFlatTopLUTCallback
{
    void calculateFilterForTableCallback (float gainDb, const EqSetting&, EqSetting& first, EqSetting& second) override
    {
        first.type = EqSetting::Bell;
        first.gain = 0.5f * gainDb;
        first.q = 2.0f;
        second.type = EqSetting::Bell;
        second.gain = -gainDb;
        second.q = 1.0f;
    }

    void getMainSettingCallback (EqSetting& out) override { out = main; }

    EqSetting main;
};
} // namespace

TEST (EqBellFlatTopLUTTest, LookupLandsOnTheBandsCurrentTotalGain)
{
    struct Case { int slope; float gainScale, gainDb, range, sectionOffset, total; };
    const Case cases[] = { { 0, 1.0f, 6.0f, 12.0f, 4.0f, 10.0f }, { 2, 1.0f, 6.0f, 12.0f, 3.0f, 15.0f },
                           { 5, 2.0f, -3.0f, -12.0f, -1.5f, -18.0f }, { 1, 2.0f, 30.0f, 12.0f, 10.0f, 36.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "slope " << c.slope << " offset " << c.sectionOffset);
        HalfGainCalculator calculator;
        calculator.main.dbOctave = c.slope;
        calculator.main.gainScale = c.gainScale;
        calculator.main.gain = c.gainDb;
        calculator.main.dynamicRange = c.range;

        EqBellFlatTopLUT table (calculator, true);
        table.setSampleRate (48000.0f);
        table.buildTable (2000.0f, 0.0f, Bell, 0.0f, 0.0f);
        ASSERT_TRUE (table.hasData());

        const float sections = (float) EqFilterBase::stagesForDbOctave (c.slope);
        expectEntry (table.sample (123.0f, c.sectionOffset), designed (0.5f * c.total / sections, 2000.0f, 2.0f, Bell, 48000.0f), 1e-9);
    }
}

namespace
{
/** A calculator whose correction bells take their Q from the band copy it is handed. */
struct BandQCalculator : IEqBellFlatTopLUTCallback
{
    void calculateFilterForTableCallback (float gainDb, const EqSetting& band, EqSetting& first, EqSetting& second) override
    {
        first.type = EqSetting::Bell;
        first.gain = gainDb;
        first.q = band.q;
        second.type = EqSetting::Bell;
        second.gain = -0.5f * gainDb;
        second.q = 2.0f * band.q;
    }

    void getMainSettingCallback (EqSetting& out) override { out = main; }

    EqSetting main;
};
} // namespace

TEST (EqBellFlatTopLUTTest, RowsReadAfterTheBandMovedOnHoldTheDesignOfTheirBuild)
{
    // Rows are designed when first read; by then the band may have changed, but the rows must still
    // be those of the settings the table was built from, in both bells' tables.
    BandQCalculator calculator;
    calculator.main.dbOctave = 1; // two sections
    calculator.main.gain = 6.0f;
    calculator.main.dynamicRange = -12.0f;
    calculator.main.q = 3.0f;

    EqBellFlatTopLUT first (calculator, true), second (calculator, false);
    first.setPartner (&second);
    second.setPartner (&first);
    first.setSampleRate (48000.0f);
    first.buildTable (1500.0f, 0.0f, Bell, 0.0f, 0.0f);
    second.buildTable (1500.0f, 0.0f, Bell, 0.0f, 0.0f); // the same build: nothing to do
    calculator.main.q = 0.5f;

    struct Case { float sectionOffset, total; };
    const Case cases[] = { { 0.0f, 6.0f }, { -2.5f, 1.0f }, { -6.0f, -6.0f }, { -1.0f, 4.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "offset " << c.sectionOffset);
        expectEntry (second.sample (0.0f, c.sectionOffset), designed (-0.25f * c.total, 1500.0f, 6.0f, Bell, 48000.0f));
        expectEntry (first.sample (0.0f, c.sectionOffset), designed (0.5f * c.total, 1500.0f, 3.0f, Bell, 48000.0f));
    }
}

TEST (EqSvfGainLUTTest, LookupsThatJumpAroundReadTheSameRowsAsAFreshTable)
{
    // Rows are designed as lookups reach them; wherever the gain jumps (down, up, across rows not
    // designed yet, to the ends, NaN), each lookup must equal the one of a table that nothing read yet.
    const auto build = [] (Table& t) {
        t.setSampleRate (48000.0f);
        t.buildTable (700.0f, 0.9f, HighShelf, -12.0f, 12.0f);
    };

    Table reused;
    build (reused);
    const float gains[] = { 5.2f, -10.1f, 11.7f, 0.3f, 5.6f, -12.0f, 12.0f, 40.0f, std::nanf (""), -3.25f, 4.9f };
    for (float g : gains)
    {
        SCOPED_TRACE (testing::Message() << g << " dB");
        Table fresh;
        build (fresh);
        expectEntry (reused.sample (g, 0.0f), fresh.sample (g, 0.0f));
    }
}

TEST (EqSvfGainLUTTest, ABlockOfLookupsGivesTheBitsOfLookupAfterLookup)
{
    // A block is read eight gains at a time where the processor can, with the rows it spans designed
    // first; every entry must have the bits of the single lookup on a twin table.
    struct Case
    {
        const char* what;
        float lo, hi;                       ///< the build's range
        std::vector<float> offsets;          ///< dB, added to the base gain of 0 dB
    };
    const auto ramp = [] (int n, float from, float step) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i)
            v.push_back (from + step * (float) i);
        return v;
    };
    const float nan = std::nanf ("");
    const Case cases[] = {
        { "a slow ramp within a few rows", -12.0f, 12.0f, ramp (32, -1.3f, 0.07f) },
        { "a ramp across more than eight rows", -12.0f, 12.0f, ramp (32, -9.0f, 0.6f) },
        { "a ramp across nine rows", -12.0f, 12.0f, ramp (8, 0.1f, 0.5f) },
        { "one gain", -12.0f, 12.0f, { 2.2f } },
        { "a partial step", -12.0f, 12.0f, ramp (7, 0.1f, 0.01f) },
        { "one step and one more", -12.0f, 12.0f, ramp (9, 0.1f, 0.01f) },
        { "ends, beyond them, NaN and signed zeros", -12.0f, 12.0f, { -12.0f, 12.0f, 11.99f, -11.99f, 50.0f, -50.0f, nan, -0.0f, 0.0f, 12.0f, -12.0f } },
        { "at the top row", 0.0f, 6.0f, { 6.0f, 5.9f, 7.0f, 6.0f, 5.75f, 6.5f, 8.0f, 5.5f, 6.0f } },
        { "a range of one row", 4.0f, 4.0f, ramp (16, -1.0f, 0.2f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto build = [&c] (Table& t) {
            t.setSampleRate (48000.0f);
            t.buildTable (900.0f, 1.3f, LowShelf, c.lo, c.hi);
        };
        Table blockwise, onebyone;
        build (blockwise);
        build (onebyone);

        const int n = (int) c.offsets.size();
        GainTableBlock block;
        blockwise.sampleBlock (0.0f, c.offsets.data(), 1.0f, block, n);
        for (int i = 0; i < n; ++i)
        {
            SCOPED_TRACE (testing::Message() << "offset " << c.offsets[(size_t) i] << " dB");
            const GainTableEntry e = onebyone.sample (0.0f, c.offsets[(size_t) i]);
            const double got[] = { block.g[i], block.k[i], block.m0[i], block.m1[i], block.m2[i] };
            const double expected[] = { e.g, e.k, e.m0, e.m1, e.m2 };
            EXPECT_EQ (0, std::memcmp (got, expected, sizeof (got)));
        }
    }
}

TEST (EqSvfGainLUTTest, TablesDesigningTogetherGiveTheRowsOfTablesOnTheirOwn)
{
    // A filter's section tables design their rows in step on one kernel. Each must still hold the
    // rows of its own build: its own Q and shape, and, when its build differs from the others'
    // (another range, another rate, an older build), rows of its own.
    struct Build
    {
        float hz, q;
        FLT_TYPE shape;
        float lo, hi, fs;
    };
    const Build builds[] = {
        { 700.0f, 0.51f, HighShelf, -1.5f, 0.0f, 48000.0f },
        { 700.0f, 1.7f, HighShelf, -1.5f, 0.0f, 48000.0f },
        { 700.0f, 5.1f, HighShelf, -1.5f, 0.0f, 48000.0f },
        { 700.0f, 0.9f, LowShelf, -1.5f, 0.0f, 48000.0f },  // another shape
        { 700.0f, 0.9f, HighShelf, -3.0f, 0.0f, 48000.0f }, // another range
        { 700.0f, 0.9f, HighShelf, -1.5f, 0.0f, 96000.0f }, // another rate
        { 350.0f, 0.9f, HighShelf, -1.5f, 0.0f, 48000.0f }, // another frequency
    };
    const float gains[] = { -0.7f, -1.5f, 0.0f, -0.2f, -1.1f, -0.7f };

    std::vector<std::unique_ptr<Table>> together, alone;
    for (const auto& b : builds)
    {
        together.push_back (std::make_unique<Table>());
        alone.push_back (std::make_unique<Table>());
        if (together.size() > 1)
            together.back()->designTogetherWith (*together.front());
        for (auto* t : { together.back().get(), alone.back().get() })
        {
            t->setSampleRate (b.fs);
            t->buildTable (b.hz, b.q, b.shape, b.lo, b.hi);
        }
    }

    for (float g : gains)
        for (size_t i = 0; i < together.size(); ++i)
        {
            SCOPED_TRACE (testing::Message() << "table " << i << " at " << g << " dB");
            // Read in turn from the last table to the first, so that members design for the others.
            const size_t t = together.size() - 1 - i;
            expectEntry (together[t]->sample (g, 0.0f), alone[t]->sample (g, 0.0f));
        }
}
