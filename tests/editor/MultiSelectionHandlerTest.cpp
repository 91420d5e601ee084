/*
 * Checks how MultiSelectionHandler mirrors edits of the primary band onto the other selected
 * bands. Group builds 16 EqSetting records, each with a RecordingBandCallback as its callback, and
 * a handler over them. Tests set primaryBand and selectedBands, call a setter on a band, then read
 * the members' fields or their recorded report names. The mirror rules for frequency, gain, Q and
 * the dynamic values come from a table of MirrorCase rows. Separate tests cover copied switches,
 * type rules, a loading predicate, edits from another thread and the forwarders' removal.
 */
#include "editor/MultiSelectionHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** The host side of one band: the names of the parameter reports it received, in order. */
class RecordingBandCallback final : public IEqSettingCallback
{
public:
    // Each override appends one name and ignores the value, so tests compare the order and number
    // of reports, not what was reported.
    void setOn (bool) override                    { calls.push_back ("on"); }
    void setEnabled (bool) override               { calls.push_back ("enabled"); }
    void setGain (float) override                 { calls.push_back ("gain"); }
    void setGainBeginGesture() override           { calls.push_back ("gainBegin"); }
    void setGainEndGesture() override             { calls.push_back ("gainEnd"); }
    void setFrequency (float) override            { calls.push_back ("frequency"); }
    void setFrequencyBeginGesture() override      { calls.push_back ("frequencyBegin"); }
    void setFrequencyEndGesture() override        { calls.push_back ("frequencyEnd"); }
    void setQ (float) override                    { calls.push_back ("q"); }
    void setType (int) override                   { calls.push_back ("type"); }
    void setDbOctave (int) override               { calls.push_back ("dbOctave"); }
    void setMode (int) override                   { calls.push_back ("mode"); }
    void setDynamicEnabled (bool) override        { calls.push_back ("dynamicEnabled"); }
    void setDynamicAutoThreshold (bool) override  { calls.push_back ("autoThreshold"); }
    void setDynamicRange (float) override         { calls.push_back ("range"); }
    void setDynamicSideChain (bool) override      { calls.push_back ("sideChain"); }
    void setDynamicThresholdDb (float) override   { calls.push_back ("threshold"); }
    void setDynamicAttackSec (float) override     { calls.push_back ("attack"); }
    void setDynamicReleaseSec (float) override    { calls.push_back ("release"); }

    std::vector<std::string> calls;
};

/** 16 live-like band records, each reporting to its own recorder, grouped by a handler. */
struct Group
{
    // loading defaults to an empty function and is handed to the handler; one test passes a
    // function that reports a state being read.
    explicit Group (std::function<bool()> loading = {})
    {
        for (int i = 0; i < 16; ++i)
        {
            // The recorders are held by unique_ptr, so the raw callback pointers given to the
            // bands stay valid while the vector grows.
            bands.add (EqSetting());
            recorders.push_back (std::make_unique<RecordingBandCallback>());
        }

        for (int i = 0; i < 16; ++i)
        {
            auto& band = bands.getReference (i);
            // Every band starts on, enabled, at 1000 Hz and Q 1, so each case sets only the fields
            // it depends on.
            band.on = true;
            band.enabled = true;
            band.frequency = 1000.0f;
            band.q = 1.0f;
            band.callback = recorders[(size_t) i].get();
        }

        // The handler is built last, over bands already set up.
        handler = std::make_unique<MultiSelectionHandler> (bands, std::move (loading));
    }

    void group (int primary, std::initializer_list<int> members)
    {
        handler->primaryBand = primary;
        handler->selectedBands = members;
    }

    /** Every band's gain gesture begins, as a press on the primary handle opens them. */
    void beginGainGestures()
    {
        // Gain gestures begin on every band, inside the group or not; the gain cases call this
        // after setting the start gains.
        for (auto& band : bands)
            band.setGainBeginGesture();
    }

    // Gives g[i] access to band i's record.
    EqSetting& operator[] (int i) { return bands.getReference (i); }
    std::vector<std::string>& callsOf (int i) { return recorders[(size_t) i]->calls; }

    juce::Array<EqSetting> bands;
    std::vector<std::unique_ptr<RecordingBandCallback>> recorders;
    std::unique_ptr<MultiSelectionHandler> handler;
};

/** One member expectation: band index, field, value. */
struct Expect
{
    int band;
    // Pointer to the EqSetting field to read, so one table row can check gain, frequency, Q or a
    // dynamic value.
    RelaxedAtomic<float> EqSetting::* field;
    float value;
};

struct MirrorCase
{
    const char* name;
    int primary;
    std::vector<int> members;
    std::function<void (Group&)> setUp;
    std::function<void (Group&)> edit;
    std::vector<Expect> expected;
};
} // namespace

//==============================================================================
TEST (MultiSelectionHandlerTest, MirrorsPrimaryEditsOntoTheGroupByTheRules)
{
    // Frequency scales by the primary's factor and works from each member's current value: 1000 →
    // 2000 Hz doubles 100 to 200 and 5000 to 10000, while 20000 doubled stops at 30000 and the
    // next halving gives 15000. Q moves by the primary's change: 0.7 → 1.7 adds 1, so 2 becomes 3
    // and 0.5 becomes 1.5, and 1 → 0.6 would take 0.3 to -0.1, which stores 0.1.
    const MirrorCase cases[] = {
        { "frequency moves every member by the primary's factor", 3, { 1, 2 },
          [] (Group& g) { g[1].frequency = 100.0f; g[2].frequency = 5000.0f; },
          [] (Group& g) { g[3].setFrequency (2000.0f); },
          { { 1, &EqSetting::frequency, 200.0f }, { 2, &EqSetting::frequency, 10000.0f }, { 3, &EqSetting::frequency, 2000.0f } } },

        { "a member's own edit stays its own", 3, { 1, 2 },
          [] (Group& g) { g[2].frequency = 5000.0f; },
          [] (Group& g) { g[1].setFrequency (2000.0f); },
          { { 1, &EqSetting::frequency, 2000.0f }, { 2, &EqSetting::frequency, 5000.0f }, { 3, &EqSetting::frequency, 1000.0f } } },

        { "a primary starting within 1 dB offsets the members, none past 0 dB", 0, { 0, 1, 2 },
          [] (Group& g) { g[1].gain = -3.0f; g[2].gain = 2.0f; g.beginGainGestures(); },
          [] (Group& g) { g[0].setGain (6.0f); },
          { { 1, &EqSetting::gain, 0.0f }, { 2, &EqSetting::gain, 8.0f } } },

        { "a primary dragged up across 0 dB moves the members up by its offset", 0, { 1, 2, 3 },
          [] (Group& g) { g[0].gain = -7.2f; g[1].gain = 11.9f; g[2].gain = 2.4f; g[3].gain = -25.0f; g.beginGainGestures(); },
          [] (Group& g) { g[0].setGain (11.9f); },
          { { 1, &EqSetting::gain, 31.0f }, { 2, &EqSetting::gain, 21.5f }, { 3, &EqSetting::gain, -5.9f } } },

        { "a member that the offset would carry across 0 dB stops there", 0, { 1, 2 },
          [] (Group& g) { g[0].gain = 6.0f; g[1].gain = 3.0f; g[2].gain = -2.0f; g.beginGainGestures(); },
          [] (Group& g) { g[0].setGain (-6.0f); },
          { { 1, &EqSetting::gain, 0.0f }, { 2, &EqSetting::gain, -14.0f } } },

        { "on one side of 0 dB the members scale, also towards it", 0, { 1, 2 },
          [] (Group& g) { g[0].gain = -7.3f; g[1].gain = -6.0f; g[2].gain = 4.0f; g.beginGainGestures(); },
          [] (Group& g) { g[0].setGain (-3.5f); },
          { { 1, &EqSetting::gain, -6.0f * 3.5f / 7.3f }, { 2, &EqSetting::gain, 4.0f * 3.5f / 7.3f } } },

        { "back on its starting side within one drag, the members scale again", 0, { 1 },
          [] (Group& g) { g[0].gain = -8.0f; g[1].gain = 6.0f; g.beginGainGestures(); },
          [] (Group& g) { g[0].setGain (10.0f); g[0].setGain (-4.0f); },
          { { 1, &EqSetting::gain, 3.0f } } },

        { "a primary starting away from 0 dB scales the members", 0, { 1, 2, 3 },
          [] (Group& g) { g[0].gain = 6.0f; g[1].gain = -3.0f; g[3].gain = 2.0f; g.beginGainGestures(); },
          [] (Group& g) { g[0].setGain (12.0f); },
          { { 1, &EqSetting::gain, -6.0f }, { 2, &EqSetting::gain, 0.0f }, { 3, &EqSetting::gain, 4.0f } } },

        { "a start of exactly 1 dB offsets", 0, { 1 },
          [] (Group& g) { g[0].gain = 1.0f; g[1].gain = 5.0f; g.beginGainGestures(); },
          [] (Group& g) { g[0].setGain (3.0f); },
          { { 1, &EqSetting::gain, 7.0f } } },

        { "repeated reports work from the start gains and a clamped member comes back", 0, { 1 },
          [] (Group& g) { g[0].gain = 6.0f; g[1].gain = 20.0f; g.beginGainGestures(); },
          [] (Group& g) { g[0].setGain (18.0f); g[0].setGain (9.0f); },
          { { 1, &EqSetting::gain, 30.0f } } },

        { "a member's scaled gain stops at 36 dB", 0, { 1 },
          [] (Group& g) { g[0].gain = 6.0f; g[1].gain = 20.0f; g.beginGainGestures(); },
          [] (Group& g) { g[0].setGain (18.0f); },
          { { 1, &EqSetting::gain, 36.0f } } },

        { "a primary without gain changes no member's gain", 0, { 1 },
          [] (Group& g) { g[0].type = EqSetting::LowPass; g[1].gain = 4.0f; g.beginGainGestures(); },
          [] (Group& g) { g[0].setGain (6.0f); },
          { { 1, &EqSetting::gain, 4.0f } } },

        { "a member without gain keeps it while the others follow", 0, { 1, 2 },
          [] (Group& g) { g[1].type = EqSetting::BandPass; g.beginGainGestures(); },
          [] (Group& g) { g[0].setGain (5.0f); },
          { { 1, &EqSetting::gain, 0.0f }, { 2, &EqSetting::gain, 5.0f } } },

        { "a member at 20 kHz stops at 30 kHz and halves back to 15 kHz", 0, { 1 },
          [] (Group& g) { g[1].frequency = 20000.0f; },
          [] (Group& g) { g[0].setFrequency (2000.0f); g[0].setFrequency (1000.0f); },
          { { 1, &EqSetting::frequency, 15000.0f } } },

        { "Q moves by the primary's change", 0, { 1, 2 },
          [] (Group& g) { g[0].q = 0.7f; g[1].q = 2.0f; g[2].q = 0.5f; },
          [] (Group& g) { g[0].setQ (1.7f); },
          { { 1, &EqSetting::q, 3.0f }, { 2, &EqSetting::q, 1.5f } } },

        { "a Q pushed to or below 0.025 stores 0.1", 0, { 1 },
          [] (Group& g) { g[0].q = 1.0f; g[1].q = 0.3f; },
          [] (Group& g) { g[0].setQ (0.6f); },
          { { 1, &EqSetting::q, 0.1f } } },

        { "dynamic range moves by the primary's change; detector values are copied", 0, { 1 },
          [] (Group& g) { g[0].dynamicRange = -6.0f; g[1].dynamicRange = -10.0f; },
          [] (Group& g)
          {
              // The primary's range goes from -6 to -9, a change of -3, so member 1 goes from -10
              // to -13; threshold, attack and release arrive as the primary's values.
              g[0].setDynamicRange (-9.0f);
              g[0].setDynamicThresholdDb (-30.0f);
              g[0].setDynamicAttackSec (0.2f);
              g[0].setDynamicReleaseSec (0.4f);
          },
          { { 1, &EqSetting::dynamicRange, -13.0f }, { 1, &EqSetting::dynamicThresholdDb, -30.0f },
            { 1, &EqSetting::dynamicAttackSec, 0.2f }, { 1, &EqSetting::dynamicReleaseSec, 0.4f } } },

        { "edits of a band that isn't primary are not mirrored", 5, { 0, 1 },
          [] (Group&) {},
          [] (Group& g) { g[0].setFrequency (4000.0f); g[0].setQ (3.0f); },
          { { 1, &EqSetting::frequency, 1000.0f }, { 1, &EqSetting::q, 1.0f } } },

        { "no primary band mirrors nothing", -1, { 0, 1 },
          [] (Group&) {},
          [] (Group& g) { g[0].setFrequency (4000.0f); },
          { { 1, &EqSetting::frequency, 1000.0f } } },
    };

    // Gain rows: from -7.2 to 11.9 dB crosses 0 dB, an offset of 19.1, so 2.4 becomes 21.5 and -25
    // becomes -5.9; from 6 to 18 is a factor of 3, so 20 would be 60 and stops at 36, and a later
    // 9 dB, a factor of 1.5 from the start, gives 30.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Group g;
        c.setUp (g);
        // The group is formed after setUp, so the start values and gain gestures are already in
        // place.
        g.handler->primaryBand = c.primary;
        g.handler->selectedBands = c.members;
        c.edit (g);

        for (const auto& e : c.expected)
        {
            SCOPED_TRACE (e.band);
            // Reads the chosen field through the member pointer and compares with an absolute
            // tolerance of 1e-4.
            EXPECT_NEAR (g[e.band].*e.field, e.value, 1.0e-4f);
        }
    }
}

// The switch, the mode and the dynamic flags reach all four members; only the HighShelf and
// LowPass members take the slope of 3, and the Notch and Tilt members keep 0.
TEST (MultiSelectionHandlerTest, CopiesSwitchesModeAndSlopeWhereTheMemberHasOne)
{
    Group g;
    g[1].type = EqSetting::HighShelf;
    g[2].type = EqSetting::Notch;
    g[2].dbOctave = 0;
    g[3].type = EqSetting::Tilt;
    g[4].type = EqSetting::LowPass;
    g.group (0, { 1, 2, 3, 4 });

    g[0].setDbOctave (3);
    g[0].setEnabled (false);
    g[0].setMode (EqSetting::Side);
    g[0].setDynamicEnabled (true);
    g[0].setDynamicSideChain (true);
    g[0].setDynamicAutoThreshold (false);

    for (const int member : { 1, 2, 3, 4 })
    {
        SCOPED_TRACE (member);
        EXPECT_FALSE (g[member].enabled);
        EXPECT_EQ (g[member].mode, EqSetting::Side);
        EXPECT_TRUE (g[member].dynamicEnabled);
        EXPECT_TRUE (g[member].dynamicSideChain);
        EXPECT_FALSE (g[member].dynamicAutoThreshold);
    }

    EXPECT_EQ (g[1].dbOctave, 3);
    EXPECT_EQ (g[2].dbOctave, 0);
    EXPECT_EQ (g[3].dbOctave, 0);
    EXPECT_EQ (g[4].dbOctave, 3);
}

TEST (MultiSelectionHandlerTest, MirroredEditsReachTheMembersParametersAndNeverCascade)
{
    Group g;
    g.group (0, { 0, 1, 2 });

    // The group includes the primary; Q going from 1 to 2 reaches members 1 and 2 as one report
    // each, and those reports set off no further mirroring.
    g[0].setQ (2.0f);

    // Each member reports its own Q once; the bands outside the group hear nothing.
    EXPECT_EQ (g.callsOf (1), std::vector<std::string> { "q" });
    EXPECT_EQ (g.callsOf (2), std::vector<std::string> { "q" });
    EXPECT_TRUE (g.callsOf (3).empty());

    // A factor of exactly 1 sends nothing to the members' parameters.
    g.callsOf (1).clear();
    // 1000 → 1000 Hz is a factor of exactly 1.
    g[0].setFrequency (1000.0f);
    EXPECT_TRUE (g.callsOf (1).empty());
}

TEST (MultiSelectionHandlerTest, TypeRulesOfThePrimaryReachTheMembers)
{
    Group g;
    g[1].dynamicEnabled = true;
    g[1].dbOctave = 2;
    g[1].gain = 4.0f;
    g[2].type = EqSetting::Tilt;
    g.group (0, { 1, 2 });

    // Setting the primary to Notch turns off member 1's dynamic switch and sets its slope to 0,
    // while the Tilt member keeps its type.
    g[0].setType (EqSetting::Notch);

    EXPECT_FALSE (g[1].dynamicEnabled);
    EXPECT_EQ (g[1].dbOctave, 0);
    // The gain report of 0 dB comes after the type changed: the primary then has no gain.
    EXPECT_FLOAT_EQ (g[1].gain, 4.0f);
    EXPECT_EQ (g[2].type, EqSetting::Tilt);
}

TEST (MultiSelectionHandlerTest, NothingIsMirroredWhileAStateIsRead)
{
    bool reading = true;
    Group g ([&reading] { return reading; });
    g.group (0, { 0, 1 });

    // While loading reports true, neither the frequency nor the switch reaches member 1.
    g[0].setFrequency (2000.0f);
    g[0].setEnabled (false);
    EXPECT_FLOAT_EQ (g[1].frequency, 1000.0f);
    EXPECT_TRUE (g[1].enabled);

    reading = false;
    // 2000 → 4000 Hz is a factor of 2 from the value set while reading, so member 1 goes from 1000
    // to 2000 Hz.
    g[0].setFrequency (4000.0f);
    EXPECT_FLOAT_EQ (g[1].frequency, 2000.0f);
}

TEST (MultiSelectionHandlerTest, EditsOnAnotherThreadNeverTouchTheGroup)
{
    Group g;
    g.group (0, { 0, 1 });

    // The edit runs on a separate thread and is joined before the checks: the primary takes it and
    // member 1 stays at 1000 Hz.
    std::thread restore ([&g] { g[0].setFrequency (3000.0f); });
    restore.join();

    EXPECT_FLOAT_EQ (g[0].frequency, 3000.0f);
    EXPECT_FLOAT_EQ (g[1].frequency, 1000.0f);
}

TEST (MultiSelectionHandlerTest, InstallsItsForwardersAndRemovesThemWhenDestroyed)
{
    Group g;

    for (int i = 0; i < 16; ++i)
    {
        // Each band's multiSelectionCallback holds a MultiSelectionCallback whose index is that
        // band's position.
        auto* forwarder = dynamic_cast<MultiSelectionHandler::MultiSelectionCallback*> (g[i].multiSelectionCallback.load());
        ASSERT_NE (forwarder, nullptr);
        EXPECT_EQ (forwarder->index, i);
    }

    g.group (0, { 1 });
    // Destroying the handler clears every band's forwarder, and an edit after that reaches no
    // member.
    g.handler.reset();

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (g[i].multiSelectionCallback, nullptr);

    g[0].setFrequency (2000.0f);
    EXPECT_FLOAT_EQ (g[1].frequency, 1000.0f);
}
