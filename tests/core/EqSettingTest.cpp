/*
 * Tests for EqSetting, an equaliser band's settings object that reports changes to two callbacks:
 * a parameter side that gets limited, host-ready values and a multi-selection side that gets raw
 * values, deltas or factors. Two recorders log every callback as a name/value pair, so a test can
 * compare both streams call by call and in order. Table-driven cases cover the limits each setter
 * applies, the three change flags each setter raises, and what a type change resets. Further tests
 * cover reset, copying, gesture start and the detector value conversions.
 */
#include "core/EqSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
/** Multi-selection side recorded apart from the parameter side, so the two streams can be compared. */
struct MultiRecorder : IEqMultiSelectionCallback
{
    // Every callback in arrival order as (name, value). Bools become 0 or 1 and ints become
    // floats, so one vector type and one comparison helper serve all of them.
    std::vector<std::pair<std::string, float>> calls;

    void setEnabled (bool v) override { calls.emplace_back ("enabled", v); }
    void setMode (int v) override { calls.emplace_back ("mode", (float) v); }
    // One gain change makes two entries: first the gain stored when the gesture began, then the
    // new gain. Expected lists for gain therefore carry both.
    void setGain (float start, float v) override { calls.emplace_back ("gainStart", start); calls.emplace_back ("gain", v); }
    void setQDelta (float v) override { calls.emplace_back ("qDelta", v); }
    void setFrequencyFactor (float v) override { calls.emplace_back ("frequencyFactor", v); }
    void setDynamicEnabled (bool v) override { calls.emplace_back ("dynamicEnabled", v); }
    // Logged as "sideChain", the same name the parameter recorder uses, so the expected tables
    // read alike on both sides.
    void setDynamicSideGain (bool v) override { calls.emplace_back ("sideChain", v); }
    void setDynamicAutoThreshold (bool v) override { calls.emplace_back ("autoThreshold", v); }
    // This side is told how much the range changed, not the new range.
    void setDynamicRangeDelta (float v) override { calls.emplace_back ("rangeDelta", v); }
    void setDynamicThresholdDb (float v) override { calls.emplace_back ("threshold", v); }
    void setDynamicAttackSec (float v) override { calls.emplace_back ("attack", v); }
    void setDynamicReleaseSec (float v) override { calls.emplace_back ("release", v); }
    void setDbOctave (int v) override { calls.emplace_back ("dbOctave", (float) v); }
};

// The parameter side receives the values after the band's limits and conversions: what the band
// would send to a host.
struct ParameterRecorder : IEqSettingCallback
{
    std::vector<std::pair<std::string, float>> calls;

    void setOn (bool v) override { calls.emplace_back ("on", v); }
    void setEnabled (bool v) override { calls.emplace_back ("enabled", v); }
    void setGain (float v) override { calls.emplace_back ("gain", v); }
    // Gesture begin and end calls carry no value, so their entries hold 0.
    void setGainBeginGesture() override { calls.emplace_back ("gainBegin", 0.0f); }
    void setGainEndGesture() override { calls.emplace_back ("gainEnd", 0.0f); }
    void setFrequency (float v) override { calls.emplace_back ("frequency", v); }
    void setFrequencyBeginGesture() override { calls.emplace_back ("frequencyBegin", 0.0f); }
    void setFrequencyEndGesture() override { calls.emplace_back ("frequencyEnd", 0.0f); }
    void setQ (float v) override { calls.emplace_back ("q", v); }
    void setType (int v) override { calls.emplace_back ("type", (float) v); }
    void setDbOctave (int v) override { calls.emplace_back ("dbOctave", (float) v); }
    void setMode (int v) override { calls.emplace_back ("mode", (float) v); }
    void setDynamicEnabled (bool v) override { calls.emplace_back ("dynamicEnabled", v); }
    void setDynamicAutoThreshold (bool v) override { calls.emplace_back ("autoThreshold", v); }
    void setDynamicRange (float v) override { calls.emplace_back ("range", v); }
    void setDynamicSideChain (bool v) override { calls.emplace_back ("sideChain", v); }
    void setDynamicThresholdDb (float v) override { calls.emplace_back ("threshold", v); }
    void setDynamicAttackSec (float v) override { calls.emplace_back ("attack", v); }
    void setDynamicReleaseSec (float v) override { calls.emplace_back ("release", v); }
};

using Calls = std::vector<std::pair<std::string, float>>;

class EqSettingTest : public testing::Test
{
protected:
    // Both recorders are wired into the band before every test; a test that needs a callback
    // absent nulls it after this.
    void SetUp() override
    {
        band.callback = &parameters;
        band.multiSelectionCallback = &selection;
    }

    // Empties both logs and lowers the three change flags. What a test checks afterwards then
    // comes only from the calls it makes after this, and its setup calls leave no trace.
    void clearCalls()
    {
        parameters.calls.clear();
        selection.calls.clear();
        band.changed = false;
        band.dirty = false;
        band.dynamicDirty = false;
    }

    EqSetting band;
    ParameterRecorder parameters;
    MultiRecorder selection;
};

//==============================================================================
struct LimitCase
{
    const char* name;
    // Makes the one setter call under test.
    void (*apply) (EqSetting&);
    // Reads back the field that setter wrote, for comparison with expectedStored.
    float (*stored) (const EqSetting&);
    float expectedStored;
    Calls expectedParameter;
    Calls expectedSelection;
};

// The expectations are measured from a default band. The frequency factor is the requested
// frequency over 1000, unclamped (5 → 0.005, 40000 → 40). qDelta is 0.5 minus the requested q.
// rangeDelta is −12 minus the limited range (−12 − (−36) = 24). Gain reaches the selection side
// already limited to 36. q at or below 0.025 is stored as 0.1, while 0.03 is kept. The detector
// setters store their raw value, and only the parameter side gets the 0..1 form (6 dB → 1, −1 s →
// 0, 5 ms release → 0).
const LimitCase limitCases[] = {
    { "frequency below range", [] (EqSetting& b) { b.setFrequency (5.0f); }, [] (const EqSetting& b) -> float { return b.frequency; },
      10.0f, { { "frequency", 10.0f } }, { { "frequencyFactor", 5.0f / 1000.0f } } },
    { "frequency above range", [] (EqSetting& b) { b.setFrequency (40000.0f); }, [] (const EqSetting& b) -> float { return b.frequency; },
      30000.0f, { { "frequency", 30000.0f } }, { { "frequencyFactor", 40.0f } } },
    { "q above range", [] (EqSetting& b) { b.setQ (100.0f); }, [] (const EqSetting& b) -> float { return b.q; },
      40.0f, { { "q", 40.0f } }, { { "qDelta", 0.5f - 100.0f } } },
    { "q below range", [] (EqSetting& b) { b.setQ (0.01f); }, [] (const EqSetting& b) -> float { return b.q; },
      0.1f, { { "q", 0.1f } }, { { "qDelta", 0.5f - 0.01f } } },
    { "q at lower bound", [] (EqSetting& b) { b.setQ (0.025f); }, [] (const EqSetting& b) -> float { return b.q; },
      0.1f, { { "q", 0.1f } }, { { "qDelta", 0.5f - 0.025f } } },
    { "q just inside", [] (EqSetting& b) { b.setQ (0.03f); }, [] (const EqSetting& b) -> float { return b.q; },
      0.03f, { { "q", 0.03f } }, { { "qDelta", 0.5f - 0.03f } } },
    { "gain above range", [] (EqSetting& b) { b.setGain (50.0f); }, [] (const EqSetting& b) -> float { return b.gain; },
      36.0f, { { "gain", 36.0f } }, { { "gainStart", 0.0f }, { "gain", 36.0f } } },
    { "range below range", [] (EqSetting& b) { b.setDynamicRange (-50.0f); }, [] (const EqSetting& b) -> float { return b.dynamicRange; },
      -36.0f, { { "range", -36.0f } }, { { "rangeDelta", -12.0f + 36.0f } } },
    { "threshold above 0 dB", [] (EqSetting& b) { b.setDynamicThresholdDb (6.0f); }, [] (const EqSetting& b) -> float { return b.dynamicThresholdDb; },
      6.0f, { { "threshold", 1.0f } }, { { "threshold", 6.0f } } },
    { "negative attack", [] (EqSetting& b) { b.setDynamicAttackSec (-1.0f); }, [] (const EqSetting& b) -> float { return b.dynamicAttackSec; },
      -1.0f, { { "attack", 0.0f } }, { { "attack", -1.0f } } },
    { "release below minimum", [] (EqSetting& b) { b.setDynamicReleaseSec (0.005f); }, [] (const EqSetting& b) -> float { return b.dynamicReleaseSec; },
      0.005f, { { "release", 0.0f } }, { { "release", 0.005f } } },
};

// ASSERT_EQ returns from this helper on a length mismatch, so the loop never indexes past either
// list. Each value mismatch is labelled with its expected name.
void expectCalls (const Calls& actual, const Calls& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].first, expected[i].first);
        EXPECT_NEAR (actual[i].second, expected[i].second, 1e-5f) << expected[i].first;
    }
}

TEST_F (EqSettingTest, SettersLimitTheirValuesAndReportThemToBothSides)
{
    for (const auto& c : limitCases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a default band because the expected deltas and factors depend on a
        // default band's values. The callbacks are wired again after the assignment, and then the
        // logs and flags are cleared.
        band = EqSetting();
        band.callback = &parameters;
        band.multiSelectionCallback = &selection;
        clearCalls();

        c.apply (band);

        EXPECT_FLOAT_EQ (c.stored (band), c.expectedStored);
        expectCalls (parameters.calls, c.expectedParameter);
        expectCalls (selection.calls, c.expectedSelection);
    }
}

TEST_F (EqSettingTest, NaNQFallsBackToASafeValue)
{
    // Like q at or below 0.025 in the limit table, a NaN q is stored as 0.1.
    band.setQ (std::nanf (""));
    EXPECT_FLOAT_EQ (band.q, 0.1f);
}

//==============================================================================
struct FlagCase
{
    const char* name;
    void (*apply) (EqSetting&);
    // The expected state of changed, dirty and dynamicDirty after the one call.
    bool changed, dirty, dynamicDirty;
};

// Range, side chain, threshold, attack and release raise only dynamicDirty. Auto threshold raises
// dirty and dynamicDirty but not changed. Crossover q raises only changed. Gain scale raises
// changed and dirty, like the filter-shape setters.
const FlagCase flagCases[] = {
    { "on", [] (EqSetting& b) { b.setOn (true); }, true, false, false },
    { "enabled", [] (EqSetting& b) { b.setEnabled (true); }, true, false, false },
    { "mode", [] (EqSetting& b) { b.setMode (EqSetting::Side); }, true, false, false },
    { "gain", [] (EqSetting& b) { b.setGain (3.0f); }, true, true, false },
    { "q", [] (EqSetting& b) { b.setQ (2.0f); }, true, true, false },
    { "frequency", [] (EqSetting& b) { b.setFrequency (200.0f); }, true, true, false },
    { "slope", [] (EqSetting& b) { b.setDbOctave (2); }, true, true, false },
    { "dynamic enabled", [] (EqSetting& b) { b.setDynamicEnabled (true); }, true, true, true },
    { "auto threshold", [] (EqSetting& b) { b.setDynamicAutoThreshold (false); }, false, true, true },
    { "range", [] (EqSetting& b) { b.setDynamicRange (-6.0f); }, false, false, true },
    { "side chain", [] (EqSetting& b) { b.setDynamicSideChain (true); }, false, false, true },
    { "threshold", [] (EqSetting& b) { b.setDynamicThresholdDb (-30.0f); }, false, false, true },
    { "attack", [] (EqSetting& b) { b.setDynamicAttackSec (0.2f); }, false, false, true },
    { "release", [] (EqSetting& b) { b.setDynamicReleaseSec (0.2f); }, false, false, true },
    { "crossover q", [] (EqSetting& b) { b.setUseCrossoverQ (true); }, true, false, false },
    { "gain scale", [] (EqSetting& b) { b.setGainScale (0.5f); }, true, true, false },
};

TEST_F (EqSettingTest, EachSetterRaisesExactlyItsFlags)
{
    for (const auto& c : flagCases)
    {
        SCOPED_TRACE (c.name);
        // Only the flags and logs are cleared between cases; the band keeps whatever values
        // earlier cases set.
        clearCalls();
        c.apply (band);
        EXPECT_EQ (band.changed.load(), c.changed);
        EXPECT_EQ (band.dirty, c.dirty);
        EXPECT_EQ (band.dynamicDirty, c.dynamicDirty);
    }
}

// With no parameter callback, gain, enabled and slope changes reach the multi-selection callback
// neither, even though it stays wired.
TEST_F (EqSettingTest, MultiSelectionIsSilentWithoutAParameterCallback)
{
    band.callback = nullptr;
    band.setGain (3.0f);
    band.setEnabled (true);
    band.setDbOctave (2);
    EXPECT_TRUE (selection.calls.empty());
}

//==============================================================================
struct TypeCase
{
    int type;
    // The parameter calls setType must make, in order: the resets of what the type cannot use come
    // before the type itself.
    Calls expectedParameter;
};

// Notch and type 9 drop slope, gain and dynamics. Tilt drops slope and dynamics but keeps gain.
// LowPass and AllPass keep slope but drop gain and dynamics. HighShelf and Bell keep all three and
// report only the type.
const TypeCase typeCases[] = {
    { EqSetting::Notch, { { "dbOctave", 0 }, { "gain", 0 }, { "dynamicEnabled", 0 }, { "type", 5 } } },
    { 9, { { "dbOctave", 0 }, { "gain", 0 }, { "dynamicEnabled", 0 }, { "type", 9 } } },
    { EqSetting::Tilt, { { "dbOctave", 0 }, { "dynamicEnabled", 0 }, { "type", 7 } } },
    { EqSetting::LowPass, { { "gain", 0 }, { "dynamicEnabled", 0 }, { "type", 2 } } },
    { EqSetting::AllPass, { { "gain", 0 }, { "dynamicEnabled", 0 }, { "type", 8 } } },
    { EqSetting::HighShelf, { { "type", 3 } } },
    { EqSetting::Bell, { { "type", 0 } } },
};

TEST_F (EqSettingTest, TypeRulesResetWhatTheTypeCannotUseAndReportItFirst)
{
    for (const auto& c : typeCases)
    {
        SCOPED_TRACE (c.type);
        // Slope 3, gain 6 dB and dynamics on are set again before each case, since the previous
        // case's type may have reset them.
        band.setDbOctave (3);
        band.setGain (6.0f);
        band.setDynamicEnabled (true);
        band.currentDynamicGainDb = -4.0f;
        clearCalls();

        band.setType (c.type);

        expectCalls (parameters.calls, c.expectedParameter);
        EXPECT_EQ (band.type, c.type);
        // Stored values are checked through the band's own hasDbOctave, hasGain and hasDynamics
        // rules, so the table and those rules must agree.
        EXPECT_EQ (band.dbOctave, EqSetting::hasDbOctave (c.type) ? 3 : 0);
        EXPECT_FLOAT_EQ (band.gain, EqSetting::hasGain (c.type) ? 6.0f : 0.0f);
        EXPECT_EQ (band.dynamicEnabled, EqSetting::hasDynamics (c.type));
        EXPECT_TRUE (band.changed.load());
        EXPECT_TRUE (band.dirty);
    }
}

TEST_F (EqSettingTest, ResetReportsFifteenParameterChangesAndKeepsEditorState)
{
    // Editor state and the gain scale are set before reset to show that reset leaves them alone.
    band.solo = true;
    band.visibleDecibelRange = 12.0f;
    band.setGainScale (0.3f);
    clearCalls();

    band.reset();

    EXPECT_EQ (parameters.calls.size(), 15u);
    EXPECT_TRUE (band.solo);
    EXPECT_FLOAT_EQ (band.visibleDecibelRange, 12.0f);
    EXPECT_FLOAT_EQ (band.gainScale, 0.3f); // the global gain scale's, as every other band's
    EXPECT_FLOAT_EQ (band.q, 0.707f);
    EXPECT_FLOAT_EQ (band.dynamicRange, -3.0f);
    EXPECT_FLOAT_EQ (band.dynamicThresholdDb, -20.0f);

    // Entries 11 to 13 of the 15 are the detector defaults in parameter form. −20 dB becomes 0.8,
    // on the scale where ParamsTest shows 0.5 as −50 dB. 0.15811388 and 0.30151135 are the values
    // ParamsTest shows as 25 ms and 100 ms.
    const Calls expectedDynamics { { "threshold", 0.8f }, { "attack", 0.15811388f }, { "release", 0.30151135f } };
    expectCalls ({ parameters.calls.begin() + 11, parameters.calls.begin() + 14 }, expectedDynamics);
}

TEST_F (EqSettingTest, CopyIsASilentSnapshot)
{
    band.solo = true;
    band.visibleDecibelRange = 20.0f;
    band.setFrequency (250.0f);
    band.setGainBeginGesture();
    band.currentDynamicGainDb = -3.0f;

    // The copy takes the settings but not the wiring or editor state. Its callbacks are null, solo
    // is off, visibleDecibelRange is 34 rather than the source's 20, and the current dynamic gain
    // is 0 rather than −3.
    const EqSetting copy (band);

    EXPECT_EQ (copy.callback, nullptr);
    EXPECT_EQ (copy.multiSelectionCallback, nullptr);
    EXPECT_FALSE (copy.solo);
    EXPECT_FLOAT_EQ (copy.visibleDecibelRange, 34.0f);
    EXPECT_FLOAT_EQ (copy.frequency, 250.0f);
    // The copy's changed flag is up even though nothing was reported for it.
    EXPECT_TRUE (copy.changed.load());
    EXPECT_FLOAT_EQ (copy.currentDynamicGainDb, 0.0f);
}

TEST (EqSettingGesture, GainGestureStartIsStoredWithoutACallback)
{
    // No callbacks are wired here: beginning a gesture must still store the current gain.
    EqSetting band;
    band.setGain (4.5f);
    band.setGainBeginGesture();
    EXPECT_FLOAT_EQ (band.gainAtGestureStart, 4.5f);
}

struct ConversionCase
{
    float (*toParameter) (float);
    float (*fromParameter) (float);
    // A physical value to send through the pair of static conversions above it.
    float physical;
};

TEST (EqSettingConversions, DetectorValuesRoundTripThroughTheirParameters)
{
    const ConversionCase cases[] = {
        { EqSetting::thresholdDbToParameter, EqSetting::parameterToThresholdDb, -50.0f },
        { EqSetting::thresholdDbToParameter, EqSetting::parameterToThresholdDb, -100.0f },
        { EqSetting::attackSecToParameter, EqSetting::parameterToAttackSec, 0.025f },
        { EqSetting::attackSecToParameter, EqSetting::parameterToAttackSec, 1.0f },
        { EqSetting::releaseSecToParameter, EqSetting::parameterToReleaseSec, 0.1f },
        { EqSetting::releaseSecToParameter, EqSetting::parameterToReleaseSec, 0.01f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.physical);
        // Each value must land in 0..1 and come back within 1e-5. The list includes −100 dB, a 1 s
        // attack and a 10 ms release.
        const auto v = c.toParameter (c.physical);
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 1.0f);
        EXPECT_NEAR (c.fromParameter (v), c.physical, 1e-5f);
    }
}
}
