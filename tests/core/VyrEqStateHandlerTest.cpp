/*
 * Tests that VyrEqStateHandler keeps each EqSetting record and its band's parameters in step, in
 * both directions. Every test builds a fresh BridgeFixture: a processor, its Params, one record
 * per band, and a handler bound to those records. HostEvents logs what the host is told. Record
 * setters must reach the host as gesture-wrapped value changes that form single undo steps. Host
 * automation and undo must write the record without calling any of its setters back.
 */
#include "BareProcessor.h"

#include "core/EqSetting.h"
#include "core/Params.h"
#include "core/VyrEqStateHandler.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace
{
/** What the format layer passes on to the host: value changes and gestures, in order. */
struct HostEvents final : juce::AudioProcessorListener
{
    // Values are logged to four decimals, so tests match value events by the "value <index> "
    // prefix only.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.add ("value " + juce::String (index) + " " + juce::String (value, 4));
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + juce::String (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + juce::String (index));
    }

    // Structural changes are not logged; tests count value and gesture events only.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::StringArray events;
};

/** Fails the test if a band record reports an edit to its multi-selection group. */
struct NoMultiSelectionCalls final : IEqMultiSelectionCallback
{
    // Each override only counts. The automation test expects zero calls, which shows that no
    // record setter ran while the host drove the record.
    void setEnabled (bool) override { ++calls; }
    void setMode (int) override { ++calls; }
    void setGain (float, float) override { ++calls; }
    void setQDelta (float) override { ++calls; }
    void setFrequencyFactor (float) override { ++calls; }
    void setDynamicEnabled (bool) override { ++calls; }
    void setDynamicSideGain (bool) override { ++calls; }
    void setDynamicAutoThreshold (bool) override { ++calls; }
    void setDynamicRangeDelta (float) override { ++calls; }
    void setDynamicThresholdDb (float) override { ++calls; }
    void setDynamicAttackSec (float) override { ++calls; }
    void setDynamicReleaseSec (float) override { ++calls; }
    void setDbOctave (int) override { ++calls; }

    int calls = 0;
};

struct BridgeFixture
{
    BridgeFixture()
    {
        // Members initialise in declaration order, so the handler is built before this listener is
        // attached. Whatever the handler writes while starting never appears in host.events, which
        // is why the NaN test can expect an empty log.
        processor.addListener (&host);
    }

    ~BridgeFixture()
    {
        // Runs before any member is destroyed. The handler goes while the listener is still
        // attached, and before host, the last-declared member, which would otherwise be destroyed
        // first.
        handler.reset();
        processor.removeListener (&host);
    }

    juce::RangedAudioParameter& parameter (int band, const juce::String& suffix)
    {
        // The ID is the band prefix plus the suffix; for example, band 4 and "BandQ" give
        // "Eq04BandQ".
        auto* p = params.getParameter (VyrEqStateHandler::getBandPrefix (band) + suffix);
        // Streams band and suffix into the failure message, so a missing ID names itself.
        EXPECT_NE (p, nullptr) << band << suffix;
        return *p;
    }

    float plain (int band, const juce::String& suffix)
    {
        auto& p = parameter (band, suffix);
        // Converts back to the parameter's own range, so tests compare in plain units such as dB,
        // Hz or Q.
        return p.convertFrom0to1 (p.getValue());
    }

    /** Host automation: the parameter changes without any gesture of the plug-in's own. */
    void automate (int band, const juce::String& suffix, float plainValue)
    {
        auto& p = parameter (band, suffix);
        // Calls setValueNotifyingHost with no begin or end, so the host sees exactly one value
        // event, as the automation test asserts.
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    // The host index is the number used in the logged event strings.
    int hostIndex (int band, const juce::String& suffix) { return parameter (band, suffix).getParameterIndex(); }

    /** What the tree's timer does: records pending parameter values in the undo history. */
    void flushToUndoHistory() { params.treeState.copyState(); }

    BareProcessor processor;
    Params params { processor };
    std::array<EqSetting, Params::numBands> bands;
    // Declared after params and bands, so both exist when the handler binds to them.
    std::unique_ptr<VyrEqStateHandler> handler = std::make_unique<VyrEqStateHandler> (params, bands.data(), (int) bands.size());
    HostEvents host;
};

//==============================================================================
TEST (VyrEqStateHandlerTest, InstallsTheCallbacksAndStartsTheRecordsFromTheParameters)
{
    using H = VyrEqStateHandler;
    BridgeFixture f;

    for (int b = 0; b < Params::numBands; ++b)
    {
        const auto& band = f.bands[(size_t) b];
        EXPECT_NE (band.callback, nullptr);
        // Q starts from the parameter's value, while the other fields are compared with fixed
        // starting values.
        EXPECT_FLOAT_EQ (band.q, f.plain (b, H::paramBandQ));
        EXPECT_TRUE (band.enabled);
        EXPECT_FALSE (band.dynamicAutoThreshold);
        EXPECT_FLOAT_EQ (band.dynamicRange, 0.0f);
        EXPECT_FLOAT_EQ (band.dynamicThresholdDb, -50.0f);
        EXPECT_NEAR (band.dynamicAttackSec, 0.025f, 1.0e-7f);
        EXPECT_NEAR (band.dynamicReleaseSec, 0.1f, 1.0e-7f);
        // The changed flag set at start makes the band filters pick up the initial values.
        EXPECT_TRUE (band.changed.load()) << "the band filters take the values";
    }
}

// One record setter, the plain parameter value it should produce, and a reader for the same field
// on the record.
struct DiscreteEdit
{
    const char* name;
    juce::String suffix;
    std::function<void (EqSetting&)> edit;
    float expectedPlain;
    std::function<float (const EqSetting&)> field;
};

TEST (VyrEqStateHandlerTest, DiscreteEditReachesTheHostInOneGestureAndOneUndoStepRevertsIt)
{
    using H = VyrEqStateHandler;
    // Each edit moves its field away from the starting value, so the undo check below sees a real
    // revert.
    const DiscreteEdit edits[] = {
        { "on", H::paramBandOn, [] (EqSetting& s) { s.setOn (true); }, 1.0f, [] (const EqSetting& s) { return s.on ? 1.0f : 0.0f; } },
        { "enabled", H::paramBandEnabled, [] (EqSetting& s) { s.setEnabled (false); }, 0.0f, [] (const EqSetting& s) { return s.enabled ? 1.0f : 0.0f; } },
        { "q", H::paramBandQ, [] (EqSetting& s) { s.setQ (2.5f); }, 2.5f, [] (const EqSetting& s) { return s.q; } },
        { "type", H::paramBandType, [] (EqSetting& s) { s.setType (EqSetting::HighShelf); }, 3.0f, [] (const EqSetting& s) { return (float) s.type; } },
        { "slope", H::paramBandOctave, [] (EqSetting& s) { s.setDbOctave (2); }, 2.0f, [] (const EqSetting& s) { return (float) s.dbOctave; } },
        { "mode", H::paramBandMode, [] (EqSetting& s) { s.setMode (EqSetting::Mid); }, 3.0f, [] (const EqSetting& s) { return (float) s.mode; } },
        { "dynamic", H::paramDynamicEnabled, [] (EqSetting& s) { s.setDynamicEnabled (true); }, 1.0f, [] (const EqSetting& s) { return s.dynamicEnabled ? 1.0f : 0.0f; } },
        { "auto threshold", H::paramDynamicAutoThreshold, [] (EqSetting& s) { s.setDynamicAutoThreshold (true); }, 1.0f, [] (const EqSetting& s) { return s.dynamicAutoThreshold ? 1.0f : 0.0f; } },
        { "side chain", H::paramDynamicSideChain, [] (EqSetting& s) { s.setDynamicSideChain (true); }, 1.0f, [] (const EqSetting& s) { return s.dynamicSideChain ? 1.0f : 0.0f; } },
    };

    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.name);
        // A fresh fixture per edit leaves only that edit in the undo history, which the final
        // canUndo check relies on.
        BridgeFixture f;
        constexpr int band = 4;
        const auto before = f.plain (band, e.suffix);
        const auto index = juce::String (f.hostIndex (band, e.suffix));

        e.edit (f.bands[band]);

        EXPECT_NEAR (f.plain (band, e.suffix), e.expectedPlain, 1.0e-5f);
        EXPECT_NEAR (e.field (f.bands[band]), e.expectedPlain, 1.0e-5f);
        // A discrete edit is a complete gesture on its own: one begin, one value and one end.
        ASSERT_EQ (f.host.events.size(), 3) << f.host.events.joinIntoString (", ");
        EXPECT_EQ (f.host.events[0], "begin " + index);
        EXPECT_TRUE (f.host.events[1].startsWith ("value " + index + " "));
        EXPECT_EQ (f.host.events[2], "end " + index);

        f.flushToUndoHistory();
        ASSERT_TRUE (f.params.undoManager.undo());
        EXPECT_FLOAT_EQ (f.plain (band, e.suffix), before);
        // Undo restores the parameter, and the record follows it back to the old value.
        EXPECT_FLOAT_EQ (e.field (f.bands[band]), before);
        // After the undo, canUndo is false, so the edit formed exactly one undo step.
        EXPECT_FALSE (f.params.undoManager.canUndo());
    }
}

TEST (VyrEqStateHandlerTest, GainDragIsOneGestureAndOneUndoStep)
{
    BridgeFixture f;
    auto& band = f.bands[2];
    const auto index = juce::String (f.hostIndex (2, VyrEqStateHandler::paramBandGain));

    // The on edit is flushed as its own step, and the log is cleared so the drag's events are
    // counted from zero.
    band.setOn (true);
    f.flushToUndoHistory();
    f.host.events.clear();

    band.setGainBeginGesture();

    // Gain goes to 1, 2, … 6 dB, with a flush after every step.
    for (int step = 1; step <= 6; ++step)
    {
        band.setGain ((float) step);
        f.flushToUndoHistory(); // the tree's timer may fire at any point of a drag
    }

    band.setGainEndGesture();

    // Eight events are one begin, six values and one end; the flushes in mid-drag neither close
    // nor split the gesture.
    ASSERT_EQ (f.host.events.size(), 8) << f.host.events.joinIntoString (", ");
    EXPECT_EQ (f.host.events[0], "begin " + index);
    EXPECT_EQ (f.host.events[7], "end " + index);
    EXPECT_FLOAT_EQ (band.gain, 6.0f);

    // A single undo takes gain from 6 back to 0, so the whole drag became one undo step.
    ASSERT_TRUE (f.params.undoManager.undo());
    EXPECT_FLOAT_EQ (f.plain (2, VyrEqStateHandler::paramBandGain), 0.0f);
    EXPECT_FLOAT_EQ (band.gain, 0.0f);
    // The edit before the drag is a step of its own.
    EXPECT_TRUE (band.on);
    ASSERT_TRUE (f.params.undoManager.undo());
    EXPECT_FALSE (band.on);
}

TEST (VyrEqStateHandlerTest, RecordEndsWithTheValueTheParameterStores)
{
    BridgeFixture f;
    auto& band = f.bands[9];

    // Continuous values have no grid: the parameter holds what was set, within float rounding.
    band.setFrequency (1234.567f);
    EXPECT_FLOAT_EQ (band.frequency, 1234.567f);
    EXPECT_FLOAT_EQ (f.plain (9, VyrEqStateHandler::paramBandFrequency), 1234.567f);

    // The threshold is clamped to 0 dB. Its parameter stores a normalised value: 1.0 here is 0 dB,
    // and 0.7 in the automation test is -30 dB.
    band.setDynamicThresholdDb (6.0f);
    EXPECT_FLOAT_EQ (band.dynamicThresholdDb, 0.0f);
    EXPECT_FLOAT_EQ (f.plain (9, VyrEqStateHandler::paramDynamicThreshold), 1.0f);

    // Attack goes through a parameter conversion, so only a near match is expected.
    band.setDynamicAttackSec (0.04f);
    EXPECT_NEAR (band.dynamicAttackSec, 0.04f, 1.0e-6f);

    band.setDynamicRange (-7.77f);
    EXPECT_FLOAT_EQ (band.dynamicRange, -7.77f);
    EXPECT_FLOAT_EQ (f.plain (9, VyrEqStateHandler::paramDynamicRange), -7.77f);

    // A Q of 100 is clamped to 40, and the record holds the clamped value the parameter stored.
    band.setQ (100.0f);
    EXPECT_FLOAT_EQ (band.q, 40.0f);
    EXPECT_FLOAT_EQ (f.plain (9, VyrEqStateHandler::paramBandQ), 40.0f);
}

TEST (VyrEqStateHandlerTest, QHeldByARecordSurvivesAnotherTripThroughItsParameter)
{
    // Saving a band and loading it again sends its Q through the parameter once more; that must
    // not move it, or every load and save of a preset would change it.
    BridgeFixture f;
    auto& band = f.bands[1];

    // Steps geometrically by 1 % from minQ to maxQ. ASSERT_EQ demands that the second trip is
    // bit-identical, not merely close.
    for (auto q = EqSetting::minQ; q <= EqSetting::maxQ; q *= 1.01f)
    {
        band.setQ (q);
        const auto held = band.q;
        band.setQ (held);
        ASSERT_EQ (band.q, held) << "Q " << q;
    }
}

TEST (VyrEqStateHandlerTest, NotANumberFromARecordNeverReachesTheHost)
{
    BridgeFixture f;
    // The NaN is dropped: the parameter keeps 0 and the host hears nothing at all.
    f.bands[0].setDynamicRange (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (f.plain (0, VyrEqStateHandler::paramDynamicRange), 0.0f);
    EXPECT_TRUE (f.host.events.isEmpty());
}

//==============================================================================
struct AutomationCase
{
    const char* suffix;
    float plain;
    std::function<void (EqSetting&)> prepare;
    std::function<void (const EqSetting&)> check;
    // The flags expected on the record afterwards: changed (filter), dirty and dynamicDirty.
    bool changed, dirty, dynamicDirty;
};

TEST (VyrEqStateHandlerTest, HostAutomationReachesTheRecordWithoutCallingBack)
{
    const auto nothing = [] (EqSetting&) {};
    // Examples: a mode value of 4 selects Side and sets changed but not dirty. An attack of 0.5
    // gives 0.25 s, so that parameter is not in seconds. Dynamic enable and auto threshold zero a
    // live -4 dB dynamic gain.
    const AutomationCase cases[] = {
        { "BandQ", 2.0f, nothing, [] (const EqSetting& s) { EXPECT_NEAR (s.q, 2.0f, 1.0e-5f); }, true, true, false },
        { "BandGain", -7.5f, nothing, [] (const EqSetting& s) { EXPECT_FLOAT_EQ (s.gain, -7.5f); }, true, true, false },
        { "BandFrequency", 440.0f, nothing, [] (const EqSetting& s) { EXPECT_NEAR (s.frequency, 440.0f, 1.0e-3f); }, true, true, false },
        { "BandOctave", 3.0f, nothing, [] (const EqSetting& s) { EXPECT_EQ (s.dbOctave, 3); }, true, true, false },
        { "BandMode", 4.0f, nothing, [] (const EqSetting& s) { EXPECT_EQ (s.mode, EqSetting::Side); }, true, false, false },
        { "BandOn", 1.0f, nothing, [] (const EqSetting& s) { EXPECT_TRUE (s.on); }, true, false, false },
        { "BandEnabled", 0.0f, [] (EqSetting& s) { s.enabled = true; }, [] (const EqSetting& s) { EXPECT_FALSE (s.enabled); }, true, false, false },
        { "BandDynamicEnabled", 1.0f, [] (EqSetting& s) { s.currentDynamicGainDb = -4.0f; },
          [] (const EqSetting& s) { EXPECT_TRUE (s.dynamicEnabled); EXPECT_EQ (s.currentDynamicGainDb, 0.0f); }, true, true, true },
        { "BandDynamicAutoThreshold", 1.0f, [] (EqSetting& s) { s.dynamicAutoThreshold = false; s.currentDynamicGainDb = -4.0f; },
          [] (const EqSetting& s) { EXPECT_TRUE (s.dynamicAutoThreshold); EXPECT_EQ (s.currentDynamicGainDb, 0.0f); }, false, true, true },
        { "BandDynamicSideChain", 1.0f, nothing, [] (const EqSetting& s) { EXPECT_TRUE (s.dynamicSideChain); }, false, false, true },
        { "BandDynamicRange", -20.0f, nothing, [] (const EqSetting& s) { EXPECT_FLOAT_EQ (s.dynamicRange, -20.0f); }, false, false, true },
        { "BandDynamicThreshold", 0.7f, nothing, [] (const EqSetting& s) { EXPECT_NEAR (s.dynamicThresholdDb, -30.0f, 1.0e-4f); }, false, false, true },
        { "BandDynamicAttack", 0.5f, nothing, [] (const EqSetting& s) { EXPECT_FLOAT_EQ (s.dynamicAttackSec, 0.25f); }, false, false, true },
        { "BandDynamicRelease", 1.0f, nothing, [] (const EqSetting& s) { EXPECT_FLOAT_EQ (s.dynamicReleaseSec, 1.0f); }, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.suffix);
        BridgeFixture f;
        constexpr int band = 7;
        NoMultiSelectionCalls group;
        auto& record = f.bands[band];
        // With the group attached, any setter that ran would show up in group.calls.
        record.multiSelectionCallback = &group;

        // As after the band filters and the curve view took the starting values.
        for (auto& b : f.bands)
        {
            // Clearing the flags leaves them showing only what this one automation set.
            b.changed = false;
            b.dirty = b.dynamicDirty = false;
        }

        // Sets up a state that makes the change visible, for example enabled = true before
        // automating 0.
        c.prepare (record);

        f.automate (band, c.suffix, c.plain);

        c.check (record);
        EXPECT_EQ (record.changed.load(), c.changed);
        EXPECT_EQ (record.dirty, c.dirty);
        EXPECT_EQ (record.dynamicDirty, c.dynamicDirty);
        // No setter ran: nothing went to the group, and the host saw its own change only.
        EXPECT_EQ (group.calls, 0);
        // One value event and no gesture: automation is not echoed back to the host.
        ASSERT_EQ (f.host.events.size(), 1) << f.host.events.joinIntoString (", ");
        EXPECT_TRUE (f.host.events[0].startsWith ("value " + juce::String (f.hostIndex (band, c.suffix)) + " "));

        // The other bands are untouched.
        EXPECT_FALSE (f.bands[band - 1].changed.load());
        EXPECT_FALSE (f.bands[band + 1].changed.load());
    }
}

TEST (VyrEqStateHandlerTest, TypeRulesActOnTheRecordWhateverOrderTheHostSetsTheParametersIn)
{
    using H = VyrEqStateHandler;
    BridgeFixture f;
    constexpr int band = 7;
    auto& record = f.bands[band];

    // Slope 2, gain 6 dB and dynamics on, all set through automation so the parameters hold them.
    f.automate (band, H::paramBandOctave, 2.0f);
    f.automate (band, H::paramBandGain, 6.0f);
    f.automate (band, H::paramDynamicEnabled, 1.0f);
    // A live dynamic gain lets the test check that the type change zeroes it.
    record.currentDynamicGainDb = -3.0f;
    ASSERT_EQ (record.dbOctave, 2);
    ASSERT_TRUE (record.dynamicEnabled);

    f.host.events.clear();
    // Notch zeroes slope, gain and dynamics on the record only. The parameters keep 2, 6 and 1,
    // and the host sees just the type change.
    f.automate (band, H::paramBandType, (float) EqSetting::Notch);

    EXPECT_EQ (record.type, EqSetting::Notch);
    EXPECT_EQ (record.dbOctave, 0);
    EXPECT_EQ (record.gain, 0.0f);
    EXPECT_FALSE (record.dynamicEnabled);
    EXPECT_EQ (record.currentDynamicGainDb, 0.0f);
    EXPECT_TRUE (record.dynamicDirty);

    EXPECT_FLOAT_EQ (f.plain (band, H::paramBandOctave), 2.0f);
    EXPECT_FLOAT_EQ (f.plain (band, H::paramBandGain), 6.0f);
    EXPECT_FLOAT_EQ (f.plain (band, H::paramDynamicEnabled), 1.0f);
    EXPECT_EQ (f.host.events.size(), 1);

    // Slope and dynamics automation on a type that ignores them reach the parameters only; the
    // record takes them once the type uses them.
    f.automate (band, H::paramBandOctave, 3.0f);
    // Under Notch, the slope automation reaches the parameter but not the record.
    EXPECT_EQ (record.dbOctave, 0);
    f.automate (band, H::paramBandType, (float) EqSetting::LowPass);
    // LowPass uses slope, so the record picks up 3 from the parameter.
    EXPECT_EQ (record.dbOctave, 3);
    f.automate (band, H::paramDynamicEnabled, 0.0f);
    f.automate (band, H::paramDynamicEnabled, 1.0f);
    // LowPass does not use dynamics, so toggling them leaves the record off.
    EXPECT_FALSE (record.dynamicEnabled);
    f.automate (band, H::paramBandType, (float) EqSetting::HighShelf);
    // HighShelf uses dynamics and gain, so both come back from their parameters.
    EXPECT_TRUE (record.dynamicEnabled);
    EXPECT_FLOAT_EQ (record.gain, 6.0f);
}

TEST (VyrEqStateHandlerTest, UndoOfABandEditReachesTheRecord)
{
    BridgeFixture f;
    auto& record = f.bands[15];

    // Each mode edit is flushed as a step of its own, so undo lands on Left and redo on Right.
    record.setMode (EqSetting::Left);
    f.flushToUndoHistory();
    record.setMode (EqSetting::Right);
    f.flushToUndoHistory();

    f.params.undoManager.undo();
    EXPECT_EQ (record.mode, EqSetting::Left);
    f.params.undoManager.redo();
    EXPECT_EQ (record.mode, EqSetting::Right);
}

TEST (VyrEqStateHandlerTest, ResetOfALiveBandSetsItsParameters)
{
    using H = VyrEqStateHandler;
    BridgeFixture f;
    constexpr int band = 5;
    auto& record = f.bands[band];

    record.setOn (true);
    record.setGain (9.0f);
    record.setMode (EqSetting::Side);
    record.setDynamicSideChain (true);
    // Reset writes its defaults to the parameters. Its threshold of -20 dB differs from the -50 dB
    // a fresh record starts with.
    record.reset();

    EXPECT_FLOAT_EQ (f.plain (band, H::paramBandOn), 0.0f);
    EXPECT_FLOAT_EQ (f.plain (band, H::paramBandGain), 0.0f);
    EXPECT_NEAR (f.plain (band, H::paramBandQ), 0.707f, 1.0e-6f);
    EXPECT_FLOAT_EQ (f.plain (band, H::paramBandFrequency), 1000.0f);
    EXPECT_FLOAT_EQ (f.plain (band, H::paramBandMode), 0.0f);
    EXPECT_FLOAT_EQ (f.plain (band, H::paramDynamicAutoThreshold), 1.0f);
    EXPECT_FLOAT_EQ (f.plain (band, H::paramDynamicSideChain), 0.0f);
    EXPECT_FLOAT_EQ (f.plain (band, H::paramDynamicRange), -3.0f);
    // Threshold, attack and release parameters are not stored in dB or seconds, so they are
    // compared through the conversion helpers.
    EXPECT_NEAR (f.plain (band, H::paramDynamicThreshold), EqSetting::thresholdDbToParameter (-20.0f), 1.0e-6f);
    EXPECT_NEAR (f.plain (band, H::paramDynamicAttack), EqSetting::attackSecToParameter (0.025f), 1.0e-6f);
    EXPECT_NEAR (f.plain (band, H::paramDynamicRelease), EqSetting::releaseSecToParameter (0.1f), 1.0e-6f);
    EXPECT_NEAR (record.dynamicThresholdDb, -20.0f, 1.0e-4f);
    EXPECT_FALSE (record.dynamicSideChain);
}

TEST (VyrEqStateHandlerTest, RecordsThatOutliveTheHandlerAreLeftAlone)
{
    BridgeFixture f;
    auto& record = f.bands[3];
    // Destroying the handler clears callback. After that, automation no longer reaches the record
    // (gain stays 0), and the setter no longer reaches the parameter (it stays at 12).
    f.handler.reset();

    EXPECT_EQ (record.callback, nullptr);
    f.automate (3, VyrEqStateHandler::paramBandGain, 12.0f);
    EXPECT_EQ (record.gain, 0.0f);

    record.setGain (-5.0f);
    EXPECT_FLOAT_EQ (f.plain (3, VyrEqStateHandler::paramBandGain), 12.0f);
}

TEST (VyrEqStateHandlerTest, BandPrefixes)
{
    // The prefix is "Eq" followed by the band number in two digits.
    EXPECT_EQ (VyrEqStateHandler::getBandPrefix (0), "Eq00");
    EXPECT_EQ (VyrEqStateHandler::getBandPrefix (7), "Eq07");
    EXPECT_EQ (VyrEqStateHandler::getBandPrefix (15), "Eq15");
}
} // namespace
