/*
 * Tests the audio processor's parameter set against a table of every parameter a host sees, in
 * host order: id, name, type, range, skew, default and meta flag. A BareProcessor hosts the Params
 * under test. The fixture looks parameters up by id and flushes pending values into the undo
 * history the way the tree's timer does. Further tests cover value-to-text display and text
 * parsing with their fallbacks, id lookup, module constants and MIDI note names, the undo
 * history's size limit, and the processor's undo and redo messages.
 */
#include "../BandParameterRows.h"
#include "../PendingMessages.h"
#include "ActionRecorder.h"
#include "BareProcessor.h"

#include "core/Params.h"
#include "core/VyrCore.h"
#include "core/VyrEqConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// The members are declared in this order so the processor exists before Params is built from it.
struct ParamsFixture
{
    BareProcessor processor;
    Params params { processor };

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        // A missing id is recorded as a test failure that names it; callers pass ids that exist.
        auto* p = params.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    /** What the tree's timer does: writes pending parameter values into the tree, recording them for undo. */
    void flushToUndoHistory() { params.treeState.copyState(); }
};

float plainValue (const juce::RangedAudioParameter& p)
{
    // The current normalised value in the parameter's own units.
    return p.convertFrom0to1 (p.getValue());
}

//==============================================================================
struct Expected
{
    juce::String id;
    juce::String name;
    bool isInt;
    // Range start, end, interval (0 for continuous parameters), skew and default, all in plain
    // units.
    float minimum, maximum, interval, skew, defaultValue;
    bool isMeta;
};

/** The 391 parameters as a host must see them, in host order. */
std::vector<Expected> expectedParameters()
{
    // First the 14 global rows, then 8 reserved rows, then 16 bands of 23 rows, then processing:
    // 14 + 8 + 16 × 23 + 1 = 391.
    std::vector<Expected> table {
        { "bypass", "On / Off", true, 0, 1, 1, 1, 0, false },
        { "volume", "Volume", false, 0, 1, 0, 1, 0.5f, false },
        { "pan", "Pan", false, 0, 1, 0, 1, 0.5f, false },
        { "phase", "Phase", true, 0, 1, 1, 1, 0, false },
        { "middleSideVolumeEnabled", "MS Enabled", true, 0, 1, 1, 1, 0, false },
        { "middleVolume", "Mid Vol", false, 0, 1, 0, 1, 0.5f, false },
        { "sideVolume", "Side Vol", false, 0, 1, 0, 1, 0.5f, false },
        { "gainScale", "Gain Scale", false, 0, 1, 0, 1, 0.5f, false },
        { "showspectrum", "Show Spectrum", true, 0, 1, 1, 1, 1, false },
        { "selectedband", "Selected Band", true, 0, 15, 1, 1, 0, false },
        { "midilearn", "Midi Learn", true, 0, 1, 1, 1, 0, true },
        { "midiclear", "Midi Clear", true, 0, 1, 1, 1, 0, true },
        { "midilock", "Midi Lock", true, 0, 1, 1, 1, 0, true },
        { "midieditselected", "Edit Selected", true, 0, 1, 1, 1, 0, true },
    };

    // Reserve00 to Reserve07, each a whole-number 0..1 meta parameter.
    for (int i = 0; i < 8; ++i)
        table.push_back ({ "Reserve0" + juce::String (i), "Reserve 0" + juce::String (i), true, 0, 1, 1, 1, 0, true });

    // One band's 15 named rows. The continuous ones are meta parameters; the switches and choices
    // are not.
    const Expected band[] = {
        { "BandType", "Type", true, 0, 7, 1, 1, 0, false },
        // The continuous band parameters have no grid: a host reads back the value it set.
        { "BandQ", "Q", false, 0.025f, 40, 0, 0.18665241f, 0.7071f, true },
        { "BandGain", "Gain", false, -36, 36, 0, 1, 0, true },
        { "BandFrequency", "Frequency", false, 10, 30000, 0, 0.17236994f, 1000, true },
        { "BandOctave", "Octave", true, 0, 5, 1, 1, 0, false },
        { "BandMode", "Mode", true, 0, 4, 1, 1, 0, false },
        { "BandOn", "On", true, 0, 1, 1, 1, 0, false },
        { "BandEnabled", "Enabled", true, 0, 1, 1, 1, 1, false },
        { "BandDynamicEnabled", "Dynamic On", true, 0, 1, 1, 1, 0, false },
        { "BandDynamicAutoThreshold", "Auto Threshold", true, 0, 1, 1, 1, 0, false },
        { "BandDynamicSideChain", "Dynamic Side-Chain", true, 0, 1, 1, 1, 0, false },
        { "BandDynamicRange", "Dynamic Range", false, -36, 36, 0, 1, 0, true },
        { "BandDynamicThreshold", "Threshold", false, 0, 1, 0, 1, 0.5f, true },
        { "BandDynamicAttack", "Attack", false, 0, 1, 0, 1, 0.15811388f, true },
        { "BandDynamicRelease", "Release", false, 0, 1, 0, 1, 0.30151135f, true },
    };

    // The band table is expanded through appendBandRows into per-band rows. Any row it asks the
    // lambda for is a whole-number 0..1 meta parameter.
    appendBandRows (table, band, [] (const juce::String& id, const juce::String& name)
    {
        return Expected { id, name, true, 0, 1, 1, 1, 0, true };
    });

    // processing is the last row, index 390.
    table.push_back ({ "processing", "Processing", true, 0, 3, 1, 1, 0, false });
    return table;
}

TEST (ParamsTest, HostSeesEveryParameterInOrderWithItsIdNameRangeAndDefault)
{
    ParamsFixture f;
    const auto& hostParameters = f.processor.getParameters();
    const auto expected = expectedParameters();

    // The table's own count is checked first, so a miscounted table fails here rather than as a
    // run of shifted rows.
    ASSERT_EQ (expected.size(), 391u);
    ASSERT_EQ (hostParameters.size(), 391);

    for (int i = 0; i < hostParameters.size(); ++i)
    {
        const auto& e = expected[(size_t) i];
        SCOPED_TRACE (testing::Message() << "index " << i << " " << e.id);

        // Every host parameter must be a ranged parameter, and looking up its id must return this
        // same object.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (f.params.getParameter (e.id), p);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->isMetaParameter(), e.isMeta);
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Whole-number rows must be AudioParameterInt and all others AudioParameterFloat.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr, e.isInt);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr, ! e.isInt);
        EXPECT_EQ (p->isDiscrete(), e.isInt) << "hosts offer whole-number parameters as steps";

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.minimum);
        EXPECT_FLOAT_EQ (range.end, e.maximum);
        EXPECT_FLOAT_EQ (range.interval, e.interval);
        EXPECT_FLOAT_EQ (range.skew, e.skew);
        EXPECT_FALSE (range.symmetricSkew);

        // Every parameter starts at its default (as far as its interval, or the float rounding of
        // a skewed range, can hold it).
        const auto tolerance = std::max ({ 1.0e-6f, e.interval * 0.5f, std::abs (e.defaultValue) * 2.0e-7f });
        // The tolerance is the largest of 1e-6, half the interval and 2e-7 of the default: 0.5 for
        // whole-number rows and 2e-4 for the 1000 Hz frequency default.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue, tolerance);
        EXPECT_NEAR (plainValue (*p), e.defaultValue, tolerance);
    }
}

TEST (ParamsTest, ProcessingModeReadsAndParsesByItsNames)
{
    ParamsFixture f;
    auto& processing = f.parameter ("processing");
    const struct { int index; const char* text; } rows[] = {
        { 0, "Zero latency" }, { 1, "Linear phase low" }, { 2, "Linear phase medium" }, { 3, "Linear phase high" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        // Each mode index goes to its name and back, also in upper case. A plain index such as "2"
        // is accepted as well.
        const auto normalised = processing.convertTo0to1 ((float) row.index);
        EXPECT_EQ (processing.getText (normalised, 64), row.text);
        EXPECT_FLOAT_EQ (processing.getValueForText (row.text), normalised);
        EXPECT_FLOAT_EQ (processing.getValueForText (juce::String (row.text).toUpperCase()), normalised);
    }

    EXPECT_FLOAT_EQ (processing.getValueForText ("2"), processing.convertTo0to1 (2.0f));
}

TEST (ParamsTest, SkewsPutTheNamedValuesAtTheMiddleOfTheirRanges)
{
    ParamsFixture f;
    // Q 1 sits at the middle of 0.025..40 because (1 − 0.025) / 39.975 ≈ 0.0244 ≈ 0.5^(1 /
    // 0.18665). The frequency middle is the geometric mean of 10 and 30000 Hz, about 547.7 Hz.
    EXPECT_NEAR (f.parameter ("Eq00BandQ").convertTo0to1 (1.0f), 0.5f, 1.0e-4f);
    EXPECT_NEAR (f.parameter ("Eq00BandFrequency").convertTo0to1 (std::sqrt (10.0f * 30000.0f)), 0.5f, 1.0e-4f);
}

TEST (ParamsTest, LooksParametersUpByIdAndReturnsNullForUnknownIds)
{
    ParamsFixture f;
    // Band ids run from Eq00 to Eq15, so Eq16 is unknown. Band rows start after the 22 global and
    // reserved rows, at 22 + band × 23 + offset.
    EXPECT_EQ (f.params.getParameter ("Eq16BandGain"), nullptr);
    EXPECT_EQ (f.params.getParameter (""), nullptr);
    EXPECT_EQ (f.params.getParameter ("Eq15BandGain"), f.processor.getParameters()[22 + 15 * 23 + 2]);
    EXPECT_EQ (f.params.getParameter ("Eq00BandType"), f.processor.getParameters()[22]);
    EXPECT_EQ (f.params.getParameter ("Eq00BandReserve13"), f.processor.getParameters()[44]);
    EXPECT_EQ (f.params.getParameter ("Eq15BandReserve13"), f.processor.getParameters()[389]);
    EXPECT_EQ (f.params.getParameter ("processing"), f.processor.getParameters()[390]);
    // The map holds exactly the 391 host parameters and nothing more.
    EXPECT_EQ (f.params.parameterMap.size(), 391);
}

TEST (ParamsTest, TreeHasTheProductTypeAndIdMembersNameTheirParameters)
{
    ParamsFixture f;
    EXPECT_TRUE (f.params.treeState.state.hasType ("VYR-EQ"));

    const juce::String* ids[] = { &f.params.paramBypass, &f.params.paramVolume, &f.params.paramPan, &f.params.paramPhase,
                                  &f.params.paramMiddleSideVolumeEnabled, &f.params.paramMiddleVolume,
                                  &f.params.paramSideVolume, &f.params.paramGainScale, &f.params.paramShowSpectrum,
                                  &f.params.paramMidiLearn, &f.params.paramMidiClear, &f.params.paramMidiLock,
                                  &f.params.paramMidiEditSelected, &f.params.paramSelectedBand };

    // Every id member must name a parameter that exists.
    for (const auto* id : ids)
        EXPECT_NE (f.params.getParameter (*id), nullptr) << *id;

    // Selection state starts with edit-selected off and band 0 selected.
    EXPECT_FALSE (f.params.editSelected.load());
    EXPECT_EQ (f.params.selectedBand.load(), 0);
}

//==============================================================================
struct ParameterText
{
    const char* id;
    float plain;
    const char* text;
};

TEST (ParamsTest, ShowsValuesAsTheirTexts)
{
    // The volume pairs fit dB = 40·log10(2v): 0.25 → 40·log10 0.5 = −12.04, 1 → +12.04, 0 → −INF.
    // Pan reads (v − 0.5) × 200 % and gainScale reads v × 200 %. Large frequencies lose their
    // decimals, so 12000.4 shows as 12000.
    const ParameterText cases[] = {
        { "volume", 0.5f, "+0.00 dB" },
        { "volume", 0.0f, "-INF dB" },
        { "volume", 1.0f, "+12.04 dB" },
        { "volume", 0.25f, "-12.04 dB" },
        { "middleVolume", 0.5f, "M +0.00 dB" },
        { "sideVolume", 0.0f, "S -INF dB" },
        { "pan", 0.25f, "-50 %" },
        { "pan", 0.5f, "0 %" },
        { "gainScale", 0.5f, "SCALE 100 %" },
        { "bypass", 1.0f, "1" },
        { "selectedband", 12.0f, "12" },
        { "Eq00BandType", 3.0f, "3" },
        { "Eq03BandQ", 0.70710677f, "0.707" },
        { "Eq03BandGain", -3.5f, "-3.50" },
        { "Eq03BandFrequency", 1000.0f, "1000.00" },
        { "Eq03BandFrequency", 12000.4f, "12000" },
        { "Eq03BandOctave", 0.0f, "12 dB" },
        { "Eq03BandOctave", 5.0f, "96 dB" },
        { "Eq03BandMode", 0.0f, "STEREO" },
        { "Eq03BandMode", 3.0f, "MID" },
        { "Eq03BandDynamicRange", -12.0f, "-12.0dB" },
        { "Eq03BandDynamicThreshold", 0.5f, "-50.0dB" },
        { "Eq03BandDynamicAttack", 0.15811388f, "25.0ms" },
        { "Eq03BandDynamicRelease", 0.30151135f, "100.0ms" },
    };

    ParamsFixture f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.plain);
        auto& p = f.parameter (c.id);
        // Width 0 asks for the text with no length limit.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plain), 0), c.text);
        // Hosts that ask for short texts get them whole.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plain), 4), c.text);
    }
}

struct ParseCase
{
    const char* id;
    const char* text;
    float plain;
    float tolerance;
};

TEST (ParamsTest, ReadsHostTextsAndFallsBackSafelyOnBadOnes)
{
    // Bad text falls back differently per parameter: volume, pan and gain go to their defaults,
    // frequency to 10 Hz, threshold to 1, attack and release to 0, and a NaN Q to 0.025.
    // Out-of-range numbers and inf clamp to the nearest end. "−6" gives 10^(−6/40) / 2 ≈ 0.35397,
    // the inverse of the volume text rule.
    const ParseCase cases[] = {
        { "volume", "-6", 0.35397f, 1.0e-5f }, // shows as -6.00 dB again
        { "volume", "-120", 0.0f, 0.0f },
        { "volume", "-INF dB", 0.0f, 0.0f },
        { "volume", "+12.04 dB", 1.0f, 1.0e-3f },
        { "volume", "+30", 1.0f, 0.0f },
        { "volume", "abc", 0.5f, 0.0f },
        { "volume", "nan", 0.5f, 0.0f },
        { "volume", "inf", 1.0f, 0.0f },
        { "middleVolume", "M -6.00 dB", 0.35397f, 1.0e-5f },
        { "sideVolume", "S -INF dB", 0.0f, 0.0f },
        { "pan", "50", 0.75f, 1.0e-6f },
        { "pan", "-50 %", 0.25f, 1.0e-6f },
        { "pan", "1e30", 1.0f, 0.0f },
        { "pan", "abc", 0.5f, 0.0f },
        { "gainScale", "100", 0.5f, 1.0e-6f },
        { "gainScale", "SCALE 50 %", 0.25f, 1.0e-6f },
        { "gainScale", "-20", 0.0f, 0.0f },
        { "bypass", "1", 1.0f, 0.0f },
        { "bypass", "abc", 0.0f, 0.0f },
        { "selectedband", "99", 15.0f, 0.0f },
        { "Eq00BandQ", "2.5", 2.5f, 1.0e-5f },
        { "Eq00BandQ", "nan", 0.025f, 1.0e-6f },
        { "Eq00BandGain", "-7.25", -7.25f, 1.0e-5f },
        { "Eq00BandGain", "-99", -36.0f, 0.0f },
        { "Eq00BandGain", "inf", 36.0f, 0.0f },
        { "Eq00BandGain", "abc", 0.0f, 0.0f },
        { "Eq00BandFrequency", "440", 440.0f, 1.0e-2f },
        { "Eq00BandFrequency", "abc", 10.0f, 0.0f },
        { "Eq00BandOctave", "24 dB", 1.0f, 0.0f },
        { "Eq00BandOctave", "3", 3.0f, 0.0f },
        { "Eq00BandOctave", "abc", 0.0f, 0.0f },
        { "Eq00BandMode", "mid", 3.0f, 0.0f },
        { "Eq00BandMode", "2", 2.0f, 0.0f },
        { "Eq00BandMode", "abc", 0.0f, 0.0f },
        { "Eq00BandDynamicRange", "-12.0dB", -12.0f, 1.0e-5f },
        { "Eq00BandDynamicThreshold", "+3", 1.0f, 0.0f },
        { "Eq00BandDynamicThreshold", "-50.0dB", 0.5f, 1.0e-6f },
        { "Eq00BandDynamicThreshold", "abc", 1.0f, 0.0f },
        { "Eq00BandDynamicThreshold", "-400", 0.0f, 0.0f },
        { "Eq00BandDynamicAttack", "25", 0.15811f, 1.0e-4f },
        { "Eq00BandDynamicAttack", "abc", 0.0f, 0.0f },
        { "Eq00BandDynamicRelease", "5", 0.0f, 0.0f },
        { "Eq00BandDynamicRelease", "100.0ms", 0.30151f, 1.0e-4f },
        { "Eq00BandDynamicRelease", "nan", 0.0f, 0.0f },
    };

    ParamsFixture f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " \"" << c.text << "\"");
        auto& p = f.parameter (c.id);
        const auto normalised = p.getValueForText (c.text);
        // Whatever the text, the result must be a number in 0..1 before it is mapped back to plain
        // units.
        ASSERT_FALSE (std::isnan (normalised));
        EXPECT_GE (normalised, 0.0f);
        EXPECT_LE (normalised, 1.0f);
        EXPECT_NEAR (p.convertFrom0to1 (normalised), c.plain, c.tolerance);
    }
}

TEST (ParamsTest, EveryDisplayedTextReadsBackAsTheSameText)
{
    ParamsFixture f;

    for (auto* hostParameter : f.processor.getParameters())
    {
        auto& p = *dynamic_cast<juce::RangedAudioParameter*> (hostParameter);

        // Five evenly spaced points plus the default. Texts are compared rather than values, so
        // rounding in the display cannot fail the round trip.
        for (auto normalised : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, p.getDefaultValue() })
        {
            const auto shown = p.getText (normalised, 0);
            SCOPED_TRACE (testing::Message() << p.getParameterID() << " \"" << shown << "\"");
            EXPECT_EQ (p.getText (p.getValueForText (shown), 0), shown);
        }
    }
}

TEST (ParamsTest, ModuleConstantsAndNoteNames)
{
    EXPECT_EQ (AuthorXmlName, "author");
    EXPECT_EQ (SoundbankXmlName, "soundbank");
    EXPECT_EQ (TagsXmlName, "tags");
    EXPECT_EQ (DescriptionXmlName, "description");
    EXPECT_EQ (presetFileNameExtension, "vyreq");
    EXPECT_EQ (browserScaleProperty, "BrowserScale");

    // 204 note names, from C-5 at index 0, with C0 at 60 and A0 at 69. Indices outside 0..203 must
    // give an empty string.
    ASSERT_EQ (VyrEqMidiNoteMap.size(), 204);
    EXPECT_EQ (VyrEqMidiNoteMap[0], "C-5");
    EXPECT_EQ (VyrEqMidiNoteMap[1], "C#-5");
    EXPECT_EQ (VyrEqMidiNoteMap[59], "B-1");
    EXPECT_EQ (VyrEqMidiNoteMap[60], "C0");
    EXPECT_EQ (VyrEqMidiNoteMap[69], "A0");
    EXPECT_EQ (VyrEqMidiNoteMap[203], "B11");
    EXPECT_EQ (VyrEqMidiNoteMap[204], "");
    EXPECT_EQ (VyrEqMidiNoteMap[-1], "");
}

//==============================================================================
TEST (ParamsTest, UndoHistoryKeepsTheLastThousandTransactions)
{
    ParamsFixture f;
    auto& volume = f.parameter ("volume");
    // Ten more edits than the history keeps. Each value i/2000 is distinct and stays within
    // 0..0.505.
    constexpr int numEdits = 1010;

    for (int i = 1; i <= numEdits; ++i)
    {
        // Each edit is its own transaction, and the flush is what records the new value in the
        // history.
        f.params.undoManager.beginNewTransaction();
        volume.setValueNotifyingHost ((float) i / 2000.0f);
        f.flushToUndoHistory();
    }

    int numUndone = 0;

    while (f.params.undoManager.canUndo())
    {
        ASSERT_TRUE (f.params.undoManager.undo());
        ++numUndone;
    }

    // Only the last 1000 transactions, edits 11 to 1010, can be undone.
    EXPECT_EQ (numUndone, 1000);
    // The oldest step kept leads back to the value the tenth edit left.
    EXPECT_FLOAT_EQ (volume.getValue(), 10.0f / 2000.0f);
}

TEST (ParamsTest, UndoHistoryStartsEmpty)
{
    ParamsFixture f;
    // Flushing a fresh instance records no transaction.
    f.flushToUndoHistory();
    EXPECT_FALSE (f.params.undoManager.canUndo());
    EXPECT_FALSE (f.params.undoManager.canRedo());
}

//==============================================================================
TEST (ParamsTest, ProcessorUndoAndRedoChangeParametersAndAlwaysAnnounceThemselves)
{
    VyrCore core;
    ActionRecorder recorder;
    core.addActionListener (&recorder);

    // Nothing to undo or redo yet: the messages still go out, so the editor refreshes either way.
    core.undo();
    core.redo();
    // The action messages arrive only once pending messages are delivered, so each check waits for
    // that.
    deliverPendingMessages();
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "Undo", "Redo" }));

    auto* volume = core.params->getParameter ("volume");
    ASSERT_NE (volume, nullptr);
    // One recorded edit: volume moves from its 0.5 default to 0.8 and is flushed into the history.
    core.params->undoManager.beginNewTransaction();
    volume->setValueNotifyingHost (0.8f);
    core.params->treeState.copyState();

    // Undo restores the default and redo brings the edit back, and each one announces itself
    // again.
    core.undo();
    EXPECT_FLOAT_EQ (volume->getValue(), 0.5f);
    core.redo();
    EXPECT_FLOAT_EQ (volume->getValue(), 0.8f);

    deliverPendingMessages();
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "Undo", "Redo", "Undo", "Redo" }));
    // The recorder is detached before it goes out of scope, ahead of the core.
    core.removeActionListener (&recorder);
}
} // namespace
