#include "../ScopedTemporaryHome.h"
#include "core/VyrCore.h"
#include "core/VyrEqStateHandler.h"

#include <gtest/gtest.h>

// The band records are what the engine plays and what the state writer saves; the host sees only
// the parameters. The two must hold the same settings whenever a host can look.
namespace
{
float plainValue (VyrCore& core, int band, const juce::String& suffix)
{
    auto* parameter = core.params->getParameter (VyrEqStateHandler::getBandPrefix (band) + suffix);
    return parameter->convertFrom0to1 (parameter->getValue());
}

/** Every band record against its parameters. A value its type ignores plays neutral whatever
    the parameter holds (automation of a notch keeps the gain parameter, the band plays 0 dB). */
void expectRecordsMatchParameters (VyrCore& core)
{
    using H = VyrEqStateHandler;

    for (int b = 0; b < core.engine->eqSettings.size(); ++b)
    {
        SCOPED_TRACE ("band " + std::to_string (b));
        const auto& r = core.engine->eqSettings.getReference (b);
        const auto value = [&] (const juce::String& suffix) { return plainValue (core, b, suffix); };

        EXPECT_EQ (r.type, (int) value (H::paramBandType));
        EXPECT_FLOAT_EQ (r.q, value (H::paramBandQ));
        EXPECT_FLOAT_EQ (r.frequency, value (H::paramBandFrequency));
        EXPECT_EQ (r.mode, (int) value (H::paramBandMode));
        EXPECT_EQ (r.on, value (H::paramBandOn) >= 0.5f);
        EXPECT_EQ (r.enabled, value (H::paramBandEnabled) >= 0.5f);
        EXPECT_EQ (r.dynamicAutoThreshold, value (H::paramDynamicAutoThreshold) >= 0.5f);
        EXPECT_EQ (r.dynamicSideChain, value (H::paramDynamicSideChain) >= 0.5f);
        EXPECT_FLOAT_EQ (r.dynamicRange, value (H::paramDynamicRange));
        EXPECT_FLOAT_EQ (r.dynamicThresholdDb, EqSetting::parameterToThresholdDb (value (H::paramDynamicThreshold)));
        EXPECT_FLOAT_EQ (r.dynamicAttackSec, EqSetting::parameterToAttackSec (value (H::paramDynamicAttack)));
        EXPECT_FLOAT_EQ (r.dynamicReleaseSec, EqSetting::parameterToReleaseSec (value (H::paramDynamicRelease)));

        EXPECT_FLOAT_EQ (r.gain, EqSetting::hasGain (r.type) ? value (H::paramBandGain) : 0.0f);
        EXPECT_EQ (r.dbOctave, EqSetting::hasDbOctave (r.type) ? (int) value (H::paramBandOctave) : 0);
        EXPECT_EQ (r.dynamicEnabled, EqSetting::hasDynamics (r.type) && value (H::paramDynamicEnabled) >= 0.5f);
    }
}

class BandRecordSyncTest : public ::testing::Test
{
protected:
    ScopedTemporaryHome home;
};

TEST_F (BandRecordSyncTest, FreshInstanceRecordsHoldTheParameterDefaults)
{
    VyrCore core;
    expectRecordsMatchParameters (core);

    const auto& band = core.engine->eqSettings.getReference (5);
    EXPECT_TRUE (band.enabled);
    EXPECT_FALSE (band.dynamicAutoThreshold);
    EXPECT_FLOAT_EQ (band.dynamicThresholdDb, -50.0f);

    // The Q default lies on the parameter's grid, so sending it through the parameter keeps it.
    auto* q = core.params->getParameter ("Eq05BandQ");
    EXPECT_EQ (q->convertFrom0to1 (q->getDefaultValue()), q->convertFrom0to1 (q->convertTo0to1 (q->convertFrom0to1 (q->getDefaultValue()))));
    EXPECT_FLOAT_EQ (q->getValue(), q->getDefaultValue());
}

TEST_F (BandRecordSyncTest, DefaultPresetAndDocumentsThatOmitAttributesLeaveRecordsAtTheParameters)
{
    const auto presets = juce::File (VyrCore().getDefaultPresetDirectory());
    const auto folder = presets.getChildFile ("Mine");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("default.vyreq")
                     .replaceWithText ("<vyr><program><parametriceq><eq on=\"1\" gain=\"6\"/><eq/><eq type=\"4\" on=\"1\"/></parametriceq></program></vyr>"));

    VyrCore core;
    ASSERT_EQ (core.programName.load(), "default");
    expectRecordsMatchParameters (core);

    const auto& first = core.engine->eqSettings.getReference (0);
    EXPECT_TRUE (first.on);
    EXPECT_TRUE (first.enabled) << "a band that omits enabled plays";
    EXPECT_FLOAT_EQ (first.gain, 6.0f);
    EXPECT_FALSE (first.dynamicAutoThreshold);
    EXPECT_NEAR (first.q, 0.7071f, 1.0e-6f);
    EXPECT_EQ (core.engine->eqSettings.getReference (2).type, EqSetting::HighPass);

    // A later load that names fewer bands returns the others to the parameter defaults.
    core.params->getParameter ("Eq07BandGain")->setValueNotifyingHost (0.9f);
    core.params->getParameter ("Eq07BandDynamicAutoThreshold")->setValueNotifyingHost (1.0f);
    core.setStateInformationFromXml (juce::parseXML ("<vyr><program><parametriceq><eq on=\"1\"/></parametriceq></program></vyr>").get());
    expectRecordsMatchParameters (core);
    EXPECT_FLOAT_EQ (core.params->getParameter ("Eq07BandGain")->getValue(), 0.5f);
    EXPECT_FALSE (core.engine->eqSettings.getReference (7).dynamicAutoThreshold);
}

TEST_F (BandRecordSyncTest, UndoRedoAndMidiKeepRecordsAtTheParameters)
{
    VyrCore core;
    auto& band = core.engine->eqSettings.getReference (3);

    core.params->undoManager.beginNewTransaction();
    band.setOn (true);
    band.setType (EqSetting::HighShelf);
    band.setGain (-7.5f);
    band.setQ (1.234567f);
    expectRecordsMatchParameters (core);

    core.undo();
    expectRecordsMatchParameters (core);
    core.redo();
    expectRecordsMatchParameters (core);

    // A controller mapped to the band's frequency, rendered offline (applied at once).
    core.params->midiMap.setParameterId (20, "Eq03BandFrequency");
    core.setNonRealtime (true);
    core.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 100), 10);
    core.processBlock (buffer, midi);
    EXPECT_NEAR (core.params->getParameter ("Eq03BandFrequency")->getValue(), 100.0f / 127.0f, 1.0e-4f);
    expectRecordsMatchParameters (core);
}

TEST_F (BandRecordSyncTest, SavedPresetCarriesItsOwnNameAndUnknownMapEntriesSurvive)
{
    VyrCore core;
    core.programName.store ("Before");
    const auto file = home.getFolder().getChildFile ("Bright Vocal.vyreq");
    ASSERT_TRUE (core.savePreset (file).wasOk());

    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getFirstChildElement()->getStringAttribute ("programname"), "Bright Vocal");
    EXPECT_EQ (core.programName.load(), "Bright Vocal");

    // A map entry of a parameter this version doesn't know is kept as written.
    core.setStateInformationFromXml (juce::parseXML ("<vyr><program><midimap>"
                                                     "<map param=\"FutureParameter\" controllernumber=\"9\"/>"
                                                     "<map param=\"volume\" controllernumber=\"10\"/>"
                                                     "</midimap></program></vyr>").get());
    const auto document = core.getCurrentProgramStateInformationAsXml (false);
    const auto* map = document->getFirstChildElement()->getChildByName ("midimap");
    ASSERT_NE (map, nullptr);
    ASSERT_EQ (map->getNumChildElements(), 2);
    EXPECT_EQ (map->getChildElement (0)->getStringAttribute ("param"), "FutureParameter");
    EXPECT_EQ (map->getChildElement (0)->getIntAttribute ("controllernumber"), 9);
}
} // namespace

//==============================================================================
/** A gain, slope and dynamics switch set from the host on a band whose type ignores some of them,
    before or after the type: the band plays only what its type uses, the parameters keep what the
    host set, and a state carries both to a fresh instance exactly. */
TEST_F (BandRecordSyncTest, ValuesATypeIgnoresPlayNeutralAndRoundTripInEitherOrder)
{
    using H = VyrEqStateHandler;
    constexpr int band = 2;

    const auto setPlain = [] (VyrCore& core, const juce::String& suffix, float plain)
    {
        auto* parameter = core.params->getParameter (H::getBandPrefix (band) + suffix);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };

    for (const auto type : { EqSetting::Bell, EqSetting::LowPass, EqSetting::HighPass, EqSetting::Notch,
                             EqSetting::BandPass, EqSetting::Tilt })
    {
        for (const bool typeFirst : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "type " << (int) type << (typeFirst ? ", set first" : ", set last"));
            VyrCore source;
            setPlain (source, H::paramBandOn, 1.0f);
            setPlain (source, H::paramBandQ, EqSetting::minQ); // the setter's guard takes it for an unusable Q

            if (typeFirst)
                setPlain (source, H::paramBandType, (float) type);

            setPlain (source, H::paramBandGain, 28.72f);
            setPlain (source, H::paramBandOctave, 3.0f);
            setPlain (source, H::paramDynamicEnabled, 1.0f);

            if (! typeFirst)
                setPlain (source, H::paramBandType, (float) type);

            const auto& played = source.engine->eqSettings.getReference (band);
            EXPECT_FLOAT_EQ (played.gain, EqSetting::hasGain (type) ? 28.72f : 0.0f);
            EXPECT_EQ (played.dbOctave, EqSetting::hasDbOctave (type) ? 3 : 0);
            EXPECT_EQ (played.dynamicEnabled, EqSetting::hasDynamics (type));
            EXPECT_FLOAT_EQ (plainValue (source, band, H::paramBandGain), 28.72f);
            expectRecordsMatchParameters (source);

            juce::MemoryBlock state;
            source.getStateInformation (state);

            VyrCore copy;
            copy.setStateInformation (state.getData(), (int) state.getSize());

            for (auto* parameter : source.getParameters())
            {
                const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;

                if (! id.startsWith ("midi") && ! id.contains ("Reserve"))
                {
                    EXPECT_EQ (copy.params->getParameter (id)->getValue(), parameter->getValue()) << id;
                }
            }

            const auto& restored = copy.engine->eqSettings.getReference (band);
            EXPECT_EQ (restored.gain, played.gain);
            EXPECT_EQ (restored.dbOctave, played.dbOctave);
            EXPECT_EQ (restored.dynamicEnabled, played.dynamicEnabled);

            juce::MemoryBlock again;
            copy.getStateInformation (again);
            EXPECT_EQ (again, state) << "the restored instance saves other bytes";
        }
    }
}

/** The values a type ignores come back into play as the host left them once the type uses them
    again; the band never plays a value its parameter doesn't show. */
TEST_F (BandRecordSyncTest, TypeSwitchedBackPlaysTheValuesItsParametersHold)
{
    using H = VyrEqStateHandler;
    VyrCore core;
    const auto setPlain = [&] (const juce::String& suffix, float plain)
    {
        auto* parameter = core.params->getParameter (H::getBandPrefix (6) + suffix);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };

    setPlain (H::paramBandGain, 6.0f);
    setPlain (H::paramBandOctave, 2.0f);
    setPlain (H::paramDynamicEnabled, 1.0f);
    setPlain (H::paramBandType, (float) EqSetting::Notch);

    const auto& band = core.engine->eqSettings.getReference (6);
    EXPECT_EQ (band.gain, 0.0f);
    EXPECT_EQ (band.dbOctave, 0);
    EXPECT_FALSE (band.dynamicEnabled);

    setPlain (H::paramBandType, (float) EqSetting::Bell);
    EXPECT_FLOAT_EQ (band.gain, 6.0f);
    EXPECT_EQ (band.dbOctave, 2);
    EXPECT_TRUE (band.dynamicEnabled);
    expectRecordsMatchParameters (core);
}
