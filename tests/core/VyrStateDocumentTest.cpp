/*
 * Tests how VyrCore writes and reads its state document: a vyr root with one program element that
 * holds the global parameters, a MIDI map and the EQ bands. Snapshot and the expectSame and
 * expectEquivalent helpers compare processors or documents, and expectSaneState checks ranges. The
 * fixture points HOME at a fresh folder before each test builds its processors and restores it
 * afterwards. makeNonDefault moves every saved value off its default. The tests cover the written
 * shape and round trips through host blocks, XML and preset files. They also check that malformed
 * input changes nothing, that out-of-range values are clamped, and the reader's rules.
 */
#include "../PendingMessages.h"
#include "../UniqueTemporaryFolder.h"
#include "ActionRecorder.h"
#include "core/VyrCore.h"
#include "core/VyrEqStateHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The 22 global ids in the order the program element writes them.
// FreshInstanceWritesTheDocumentShape checks the attribute names and defaults against this order,
// with programname after them.
const juce::StringArray globalParameterIds {
    "bypass", "volume", "pan", "phase", "middleSideVolumeEnabled", "middleVolume", "sideVolume", "gainScale",
    "showspectrum", "selectedband", "midilearn", "midiclear", "midilock", "midieditselected",
    "Reserve00", "Reserve01", "Reserve02", "Reserve03", "Reserve04", "Reserve05", "Reserve06", "Reserve07"
};

/** What a load may change, in a comparable form: every parameter value and the whole document. */
struct Snapshot
{
    // Kept in getParameters order, so two snapshots compare parameter by parameter.
    std::vector<float> parameters;
    // The document as text, written with the argument true; string equality makes any change to an
    // attribute count.
    juce::String document;

    explicit Snapshot (VyrCore& core)
        : document (core.getCurrentProgramStateInformationAsXml (true)->toString())
    {
        for (const auto* p : core.getParameters())
            parameters.push_back (p->getValue());
    }

    // The comparison is exact: a load that must change nothing has to leave every float and every
    // character identical.
    bool operator== (const Snapshot& other) const { return parameters == other.parameters && document == other.document; }
};

juce::MemoryBlock blockOf (const juce::String& text)
{
    juce::MemoryBlock block;
    // Goes through the framework's writer, so the block gets a well-formed header. parseXML must
    // succeed because its result is dereferenced.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
    return block;
}

/** Raw header + text, without the framework's checks, for malformed blocks. */
juce::MemoryBlock rawBlock (juce::uint32 magic, juce::uint32 length, const juce::String& text)
{
    // The header is written by hand so the magic and the length can be wrong on purpose; writeInt
    // stores each one as four little-endian bytes.
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) length);
    // The text goes out as UTF-8 without a terminator, and the zero byte is added after it. The
    // length argument need not count that byte or match the text.
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Every parameter in range and every band value inside its parameter's range. */
void expectSaneState (VyrCore& core)
{
    // Parameter values are normalised, so each must be finite and lie within 0 to 1.
    for (const auto* p : core.getParameters())
    {
        EXPECT_TRUE (std::isfinite (p->getValue()));
        EXPECT_GE (p->getValue(), 0.0f);
        EXPECT_LE (p->getValue(), 1.0f);
    }

    // These limits match the clamping checked in
    // ValuesOutsideTheirRangesAreLimitedAndGarbageTakesTheDefault: type 0 to 7, slope 0 to 5, mode
    // 0 to 4, gain and dynamic range within ±36 dB, and frequency from 10 Hz to 30 kHz.
    for (const auto& band : core.engine->eqSettings)
    {
        EXPECT_GE (band.type, 0);
        EXPECT_LE (band.type, 7);
        EXPECT_GE (band.dbOctave, 0);
        EXPECT_LE (band.dbOctave, 5);
        EXPECT_GE (band.mode, 0);
        EXPECT_LE (band.mode, 4);
        EXPECT_TRUE (band.q >= EqSetting::minQ && band.q <= EqSetting::maxQ);
        EXPECT_TRUE (band.gain >= -36.0f && band.gain <= 36.0f);
        EXPECT_TRUE (band.frequency >= 10.0f && band.frequency <= 30000.0f);
        EXPECT_TRUE (band.dynamicRange >= -36.0f && band.dynamicRange <= 36.0f);
        EXPECT_TRUE (std::isfinite (band.dynamicThresholdDb));
        EXPECT_TRUE (std::isfinite (band.dynamicAttackSec));
        EXPECT_TRUE (std::isfinite (band.dynamicReleaseSec));
    }

    // The visible range is read from band 0 only; the tests treat it as a single value for the
    // whole EQ.
    const auto range = core.engine->eqSettings.getReference (0).visibleDecibelRange;
    EXPECT_TRUE (range >= 4.0f && range <= 48.0f);
}

/** Bands that are off are saved without their values, so only their switch must match. */
void expectSameBands (VyrCore& a, VyrCore& b)
{
    // ASSERT stops here on a size mismatch, so the loop can index both arrays.
    ASSERT_EQ (a.engine->eqSettings.size(), b.engine->eqSettings.size());

    for (int i = 0; i < a.engine->eqSettings.size(); ++i)
    {
        SCOPED_TRACE ("band " + std::to_string (i));
        const auto& x = a.engine->eqSettings.getReference (i);
        const auto& y = b.engine->eqSettings.getReference (i);
        EXPECT_EQ (x.on, y.on);

        if (! x.on)
            continue;

        EXPECT_EQ (x.enabled, y.enabled);
        EXPECT_EQ (x.type, y.type);
        EXPECT_EQ (x.dbOctave, y.dbOctave);
        EXPECT_EQ (x.mode, y.mode);
        EXPECT_FLOAT_EQ (x.q, y.q);
        EXPECT_FLOAT_EQ (x.gain, y.gain);
        EXPECT_FLOAT_EQ (x.frequency, y.frequency);
        EXPECT_EQ (x.dynamicEnabled, y.dynamicEnabled);
        EXPECT_EQ (x.dynamicAutoThreshold, y.dynamicAutoThreshold);
        EXPECT_EQ (x.dynamicSideChain, y.dynamicSideChain);
        EXPECT_FLOAT_EQ (x.dynamicRange, y.dynamicRange);
        // The dynamic values get absolute tolerances: the threshold within 1e-4 dB, and attack and
        // release within 1e-6 s.
        EXPECT_NEAR (x.dynamicThresholdDb, y.dynamicThresholdDb, 1.0e-4);
        EXPECT_NEAR (x.dynamicAttackSec, y.dynamicAttackSec, 1.0e-6);
        EXPECT_NEAR (x.dynamicReleaseSec, y.dynamicReleaseSec, 1.0e-6);
    }

    EXPECT_FLOAT_EQ (a.engine->eqSettings.getReference (0).visibleDecibelRange,
                     b.engine->eqSettings.getReference (0).visibleDecibelRange);
}

/** The parameters of bands that are off are skipped unless compareBandsThatAreOff. */
void expectSameParameters (VyrCore& a, VyrCore& b, bool compareBandsThatAreOff = true)
{
    const auto& pa = a.getParameters();
    const auto& pb = b.getParameters();
    ASSERT_EQ (pa.size(), pb.size());

    for (int i = 0; i < pa.size(); ++i)
    {
        // The first 22 parameters are globals, and each band has 23 after them. For i = 45, (45 -
        // 22) / 23 = 1, which is band 1. Below 22 the result is negative, but it is never used
        // because the i >= 22 test comes first.
        const auto band = (i - 22) / 23;

        if (! compareBandsThatAreOff && i >= 22 && ! a.engine->eqSettings.getReference (band).on)
            continue;

        // The cast is used only to name the parameter in a failure message.
        EXPECT_NEAR (pa[i]->getValue(), pb[i]->getValue(), 1.0e-6) << dynamic_cast<juce::AudioProcessorParameterWithID*> (pa[i])->paramID;
    }
}

/** Same elements and attributes in the same order; numbers equal to float precision (a Q passes
    the parameter's 1e-7 grid on every load). */
void expectEquivalentDocuments (const juce::XmlElement& a, const juce::XmlElement& b)
{
    ASSERT_EQ (a.getTagName(), b.getTagName());
    ASSERT_EQ (a.getNumAttributes(), b.getNumAttributes()) << a.getTagName();

    for (int i = 0; i < a.getNumAttributes(); ++i)
    {
        const auto name = a.getAttributeName (i);
        EXPECT_EQ (name, b.getAttributeName (i));
        const auto x = a.getAttributeValue (i);
        const auto y = b.getAttributeValue (i);

        // A value counts as a number when it holds only digits, sign, point and e. Above 1 the
        // tolerance is relative, so 1234.5 may differ by 0.0012345 and 0.5 by 1e-6. Names and
        // other text must match exactly.
        if (x.containsOnly ("-0123456789.e") && x.isNotEmpty())
            EXPECT_NEAR (x.getDoubleValue(), y.getDoubleValue(), 1.0e-6 * std::max (1.0, std::abs (x.getDoubleValue()))) << name;
        else
            EXPECT_EQ (x, y) << name;
    }

    ASSERT_EQ (a.getNumChildElements(), b.getNumChildElements()) << a.getTagName();

    // Children are compared by position, so their order matters as much as their content.
    for (int i = 0; i < a.getNumChildElements(); ++i)
        expectEquivalentDocuments (*a.getChildElement (i), *b.getChildElement (i));
}

/** Points HOME at a fresh folder, so each processor finds empty settings and installs the factory
    presets there instead of in the user's home. */
class VyrStateDocumentTest : public ::testing::Test
{
protected:
    // Runs before the test body, so every VyrCore the test builds already sees the new HOME.
    void SetUp() override
    {
        // An unset HOME is remembered as no value, so TearDown unsets it again instead of setting
        // it to an empty string.
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        home = makeUniqueTemporaryFolder ("VyrStateDocumentTest");
        // The ASSERT ends the test before HOME could point at a folder that does not exist.
        ASSERT_TRUE (home.isDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (previousHome.has_value())
            ::setenv ("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv ("HOME");

        // Removes the temporary home together with everything the processors wrote into it.
        home.deleteRecursively (false);
    }

    /** A state in which every saved value differs from its default. */
    static void makeNonDefault (VyrCore& core)
    {
        // Each value differs from its default, including bypass and phase set to 1 and
        // showspectrum set to 0.
        const std::pair<const char*, float> globals[] {
            { "bypass", 1.0f }, { "volume", 0.3f }, { "pan", 0.8f }, { "phase", 1.0f },
            { "middleSideVolumeEnabled", 1.0f }, { "middleVolume", 0.25f }, { "sideVolume", 0.75f },
            { "gainScale", 0.9f }, { "showspectrum", 0.0f }, { "selectedband", 1.0f }, { "Reserve03", 1.0f }
        };

        for (const auto& [id, value] : globals)
            core.params->getParameter (id)->setValueNotifyingHost (value);

        auto& bands = core.engine->eqSettings;

        for (int i = 0; i < bands.size(); ++i)
        {
            auto& band = bands.getReference (i);
            // Bands 0 to 7 cycle through Bell, LowShelf and HighShelf by i % 3. The other bands
            // take type i % 8, so band 10 takes type 2.
            const auto dynamicType = i % 3 == 0 ? EqSetting::Bell : (i % 3 == 1 ? EqSetting::LowShelf : EqSetting::HighShelf);
            band.setType (i < 8 ? dynamicType : i % 8);
            band.setOn (true); // a band that is off is saved without its values
            band.setEnabled (i % 2 == 0);
            // Frequencies rise by 1234.5 Hz per band, so band 15 sits at 20 + 18517.5 = 18537.5
            // Hz, inside the 10 Hz to 30 kHz range.
            band.setFrequency (20.0f + 1234.5f * (float) i);
            // Only the first eight bands get a gain, starting at -20 dB and rising in steps of
            // 3.25, which puts band 7 at 2.75 dB; the rest keep 0.
            band.setGain (i < 8 ? -20.0f + 3.25f * (float) i : 0.0f);
            band.setQ (0.3f + 0.77f * (float) i);
            // A slope is set only where hasDbOctave allows one for the chosen type; otherwise it
            // is 0.
            band.setDbOctave (EqSetting::hasDbOctave (band.type) ? i % 6 : 0);
            band.setMode (i % 5);
            band.setDynamicEnabled (i < 8);
            band.setDynamicAutoThreshold (false);
            band.setDynamicSideChain (i % 2 == 1);
            band.setDynamicRange (-7.5f + (float) i);
            band.setDynamicThresholdDb (-42.0f + (float) i);
            band.setDynamicAttackSec (0.04f + 0.01f * (float) i);
            band.setDynamicReleaseSec (0.2f + 0.02f * (float) i);
        }

        // The visible range is set on band 0, the band that expectSaneState and expectSameBands
        // read.
        bands.getReference (0).visibleDecibelRange = 18.0f;
        core.params->midiMap.setParameterId (7, "volume");
        core.params->midiMap.setParameterId (64, "Eq03BandGain");
        core.mainPosX = 321;
        core.customColours.store (CustomColours { juce::Colour (0xff102030), juce::Colour (0x80a0b0c0) });
        auto metadata = core.params->presetData.load();
        metadata.author = "Someone";
        metadata.description = "All over the place";
        metadata.soundbank = "Tests";
        // The tags include a case-insensitive duplicate and an empty entry, which the round-trip
        // test expects the writer to drop.
        metadata.tags = juce::StringArray ({ "Mix", "mix", "", "Bus" });
        core.params->presetData.store (metadata);
        core.programName.store ("Busy");
    }

    std::optional<std::string> previousHome;
    juce::File home;
};

//==============================================================================
TEST_F (VyrStateDocumentTest, FreshInstanceWritesTheDocumentShape)
{
    VyrCore core;
    const auto root = core.getCurrentProgramStateInformationAsXml (true);

    EXPECT_EQ (root->getTagName(), "vyr");
    // A fresh root has exactly these three attributes in this order, so no processing attribute is
    // written at the default mode.
    ASSERT_EQ (root->getNumAttributes(), 3);
    EXPECT_EQ (root->getAttributeName (0), "curprogram");
    EXPECT_EQ (root->getAttributeValue (0), "0");
    EXPECT_EQ (root->getAttributeName (1), "version");
    EXPECT_EQ (root->getAttributeValue (1), "3");
    EXPECT_EQ (root->getAttributeName (2), "mainPosX");
    EXPECT_EQ (root->getAttributeValue (2), "0");

    ASSERT_EQ (root->getNumChildElements(), 1);
    const auto* program = root->getFirstChildElement();
    EXPECT_EQ (program->getTagName(), "program");
    // One attribute for each global id, plus programname as the last one.
    ASSERT_EQ (program->getNumAttributes(), globalParameterIds.size() + 1);

    for (int i = 0; i < globalParameterIds.size(); ++i)
    {
        EXPECT_EQ (program->getAttributeName (i), globalParameterIds[i]);
        EXPECT_DOUBLE_EQ (program->getAttributeValue (i).getDoubleValue(),
                          core.params->getParameter (globalParameterIds[i])->getDefaultValue());
    }

    EXPECT_EQ (program->getAttributeName (globalParameterIds.size()), "programname");
    EXPECT_EQ (program->getAttributeValue (globalParameterIds.size()), "Default");

    ASSERT_EQ (program->getNumChildElements(), 2);
    EXPECT_EQ (program->getChildElement (0)->getTagName(), "midimap");
    EXPECT_EQ (program->getChildElement (0)->getNumChildElements(), 0);

    const auto* eq = program->getChildElement (1);
    EXPECT_EQ (eq->getTagName(), "parametriceq");
    ASSERT_EQ (eq->getNumAttributes(), 1);
    EXPECT_EQ (eq->getAttributeName (0), "visibledecibelrange");
    // The check is on the exact text, so the writer must format the value as "34.0".
    EXPECT_EQ (eq->getAttributeValue (0), "34.0");
    // All 16 band elements are written, even though every band is off.
    ASSERT_EQ (eq->getNumChildElements(), 16);

    // A band that is off keeps its settings for when it is switched on again.
    for (const auto* band : eq->getChildIterator())
    {
        EXPECT_EQ (band->getTagName(), "eq");
        // Even a band that is off writes all 15 of its attributes.
        EXPECT_EQ (band->getNumAttributes(), 15);
        EXPECT_EQ (band->getStringAttribute ("on"), "0");
        EXPECT_EQ (band->getStringAttribute ("frequency"), "1000.0");
    }
}

TEST_F (VyrStateDocumentTest, BandThatIsOnWritesEveryAttributeInOrder)
{
    VyrCore core;
    // Band 2 is used so that getChildElement (2) reads the element at the same index.
    auto& band = core.engine->eqSettings.getReference (2);
    band.setType (EqSetting::LowShelf);
    band.setOn (true);
    band.setEnabled (true);

    const auto root = core.getCurrentProgramStateInformationAsXml (false);
    const auto* element = root->getChildByName ("program")->getChildByName ("parametriceq")->getChildElement (2);
    const juce::StringArray expected { "type", "q", "gain", "frequency", "dboctave", "mode", "on", "enabled",
                                       "DynamicEnabled", "DynamicAutoThreshold", "DynamicSideChain", "DynamicRange",
                                       "DynamicThreshold", "DynamicAttack", "DynamicRelease" };
    ASSERT_EQ (element->getNumAttributes(), expected.size());

    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (element->getAttributeName (i), expected[i]);

    // LowShelf is written as its number, 1.
    EXPECT_EQ (element->getStringAttribute ("type"), "1");
    EXPECT_EQ (element->getStringAttribute ("on"), "1");
}

TEST_F (VyrStateDocumentTest, HostStateRoundTripRestoresEverySavedValue)
{
    VyrCore source;
    makeNonDefault (source);
    juce::MemoryBlock block;
    // The bytes are the only thing the two processors share, so the target can get its state only
    // from the block.
    source.getStateInformation (block);

    VyrCore target;
    target.setStateInformation (block.getData(), (int) block.getSize());

    expectSameParameters (source, target);
    expectSameBands (source, target);
    EXPECT_EQ (target.params->midiMap.getParameterId (7), "volume");
    EXPECT_EQ (target.params->midiMap.getParameterId (64), "Eq03BandGain");
    EXPECT_EQ (target.mainPosX, 321);
    EXPECT_EQ (target.customColours.load(), source.customColours.load());
    EXPECT_EQ (target.programName.load(), "Busy");
    EXPECT_EQ (target.params->presetData.load().author, "Someone");
    EXPECT_EQ (target.params->presetData.load().soundbank, "Tests");
    // The empty tag and the second spelling of "Mix" are gone.
    EXPECT_EQ (target.params->presetData.load().tags, juce::StringArray ({ "Mix", "Bus" }));

    // The writer cleaned a copy: the source's own record is as it was set.
    EXPECT_EQ (source.params->presetData.load().tags, juce::StringArray ({ "Mix", "mix", "", "Bus" }));

    // And what the target writes is what the source wrote.
    juce::MemoryBlock again;
    target.getStateInformation (again);
    // Parsing both blocks and comparing the text shows that a second save neither loses nor adds
    // anything.
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize())->toString(),
               juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())->toString());
}

TEST_F (VyrStateDocumentTest, ProcessingModeTravelsOnTheRootAndOldDocumentsLoadAsZeroLatency)
{
    VyrCore source;
    auto& sourceMode = *source.params->getParameter ("processing");
    // convertTo0to1 turns mode 2 into the normalised value the parameter stores.
    sourceMode.setValueNotifyingHost (sourceMode.convertTo0to1 (2.0f));
    const auto saved = source.getCurrentProgramStateInformationAsXml (true);

    EXPECT_EQ (saved->getStringAttribute ("processing"), "2");
    // The mode is written on the root only.
    EXPECT_FALSE (saved->getChildByName ("program")->hasAttribute ("processing")) << "an old reader would reset it";

    const auto modeAfterLoading = [] (const juce::XmlElement& document, float before)
    {
        VyrCore target;
        auto& mode = *target.params->getParameter ("processing");
        // Each target starts at a chosen mode, so a load that left the mode alone would return
        // that starting mode instead of the document's.
        mode.setValueNotifyingHost (mode.convertTo0to1 (before));
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (document, block);
        target.setStateInformation (block.getData(), (int) block.getSize());
        // Turns the result back into a mode number, for example 2.0 for "2".
        return mode.convertFrom0to1 (mode.getValue());
    };

    EXPECT_EQ (modeAfterLoading (*saved, 0.0f), 2.0f);

    // Values outside 0 to 3 are clamped (7 gives 3, -2 gives 0), while text, an empty value or a
    // missing attribute give 0.
    const struct { const char* text; float expected; } rows[] = {
        { nullptr, 0.0f }, // a document from before the modes
        { "1", 1.0f }, { "3", 3.0f }, { "0", 0.0f },
        { "7", 3.0f }, { "-2", 0.0f }, { "fast", 0.0f }, { "", 0.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text != nullptr ? row.text : "missing");
        // A copy of the saved document with only the processing attribute replaced or removed, so
        // every other value stays as saved.
        juce::XmlElement document (*saved);
        document.removeAttribute ("processing");
        if (row.text != nullptr)
            document.setAttribute ("processing", row.text);
        // Starting at mode 3 makes the missing and garbage rows show that the reader resets to 0
        // rather than keeping the old mode.
        EXPECT_EQ (modeAfterLoading (document, 3.0f), row.expected);
    }

    // Zero latency writes the document as before the modes.
    sourceMode.setValueNotifyingHost (0.0f);
    EXPECT_FALSE (source.getCurrentProgramStateInformationAsXml (true)->hasAttribute ("processing"));
}

TEST_F (VyrStateDocumentTest, FactoryPresetsLoadAndSaveWithoutLoss)
{
    VyrCore first;
    VyrCore second;
    // The bank is parsed from the bytes the properties hold; each of its 129 children is a full
    // state document with path and presetName attributes.
    const auto bank = juce::parseXML (juce::String::fromUTF8 (first.properties->factoryBankData, first.properties->factoryBankDataSize));
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank->getNumChildElements(), 129);

    for (const auto* entry : bank->getChildIterator())
    {
        SCOPED_TRACE (entry->getStringAttribute ("path").toStdString());
        // The same processor loads every entry in turn, so each load must replace whatever the
        // previous entry left.
        first.setStateInformationFromXml (entry);
        expectSaneState (first);
        EXPECT_EQ (first.programName.load(), entry->getStringAttribute ("presetName"));

        // Every band that is on comes back with the entry's values.
        const auto* eq = entry->getChildByName ("program")->getChildByName ("parametriceq");
        // The null check lets an entry without a parametriceq element pass without band checks.
        for (int index = 0; eq != nullptr && index < eq->getNumChildElements(); ++index)
        {
            const auto* element = eq->getChildElement (index);
            const auto& band = first.engine->eqSettings.getReference (index);

            if (element->getBoolAttribute ("on"))
            {
                EXPECT_TRUE (band.on);
                EXPECT_EQ (band.type, element->getIntAttribute ("type"));
                EXPECT_NEAR (band.frequency, element->getDoubleAttribute ("frequency"), 0.006);
                EXPECT_NEAR (band.gain, element->getDoubleAttribute ("gain"), 0.006);
            }
        }

        const auto saved = first.getCurrentProgramStateInformationAsXml (false);
        second.setStateInformationFromXml (saved.get());
        // Parameters of bands that are off are skipped here; only the switch of such a band is
        // compared.
        expectSameParameters (first, second, false);
        expectSameBands (first, second);
        // Saving the reloaded processor must give a document equivalent to the first one's, to
        // float precision.
        expectEquivalentDocuments (*second.getCurrentProgramStateInformationAsXml (false), *saved);
    }
}

//==============================================================================
TEST_F (VyrStateDocumentTest, BlocksThatHoldNoDocumentChangeNothing)
{
    VyrCore core;
    makeNonDefault (core);
    // Taken after makeNonDefault, so a partial load would show as a change.
    const Snapshot before (core);

    juce::MemoryBlock valid;
    core.getStateInformation (valid);
    // Points into a real host block, from which cut takes its prefixes.
    const auto validBytes = static_cast<const char*> (valid.getData());

    const auto deep = juce::String::repeatedString ("<a>", 200000);

    juce::String huge ("<vyr><program programname=\"");
    // A programname attribute of 17 MiB.
    huge << juce::String::repeatedString ("x", 17 * 1024 * 1024) << "\"/></vyr>";

    // The fixed seed gives the same noise on every run.
    juce::Random random (1234);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    juce::MemoryBlock noiseWithMagic (noise);
    // The first four bytes get the same magic the raw blocks use, stored in host byte order, so
    // only the rest of the block is noise.
    static_cast<juce::uint32*> (noiseWithMagic.getData())[0] = 0x21324356;

    // Copies the first size bytes of the valid block: 4 keeps only the magic and 8 the whole
    // header.
    const auto cut = [&] (size_t size) { return juce::MemoryBlock (validBytes, size); };

    // Each block must be refused: cut blocks, wrong header fields, noise, a wrong root, or content
    // that nests too deeply, is very large, or holds a processing instruction, an entity or bytes
    // that are not UTF-8.
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] {
        { "empty", {} },
        { "only the magic", cut (4) },
        { "only the header", cut (8) },
        { "header and one byte", cut (9) },
        { "cut in the middle", cut (valid.getSize() / 2) },
        { "cut before the end tag", cut (valid.getSize() - 5) },
        { "cut inside the root tag", rawBlock (0x21324356, 200, "<vyr curprogram=\"0\" version=\"3\" ") },
        { "wrong magic", rawBlock (0x21324357, 20, "<vyr version=\"3\"/>") },
        { "zero length", rawBlock (0x21324356, 0, "<vyr version=\"3\"/>") },
        { "length too short", rawBlock (0x21324356, 5, "<vyr version=\"3\"/>") },
        { "length far too long", rawBlock (0x21324356, 0xffffffffu, "<vyr version=\"3\"/>") },
        { "random bytes", noise },
        { "random bytes after the magic", noiseWithMagic },
        { "wrong root", blockOf ("<programs><vyr version=\"3\"/></programs>") },
        { "nearly the root", blockOf ("<vyrx version=\"3\"/>") },
        { "deep nesting", rawBlock (0x21324356, (juce::uint32) deep.getNumBytesAsUTF8() + 1, deep) },
        { "deep nesting below the root", rawBlock (0x21324356, (juce::uint32) deep.getNumBytesAsUTF8() + 15, "<vyr><program>" + deep) },
        { "huge text", rawBlock (0x21324356, (juce::uint32) huge.getNumBytesAsUTF8() + 1, huge) },
        { "processing instruction before text", rawBlock (0x21324356, 42, "<vyr><program> <?x y?>text</program></vyr>") },
        { "self-referencing entity", rawBlock (0x21324356, 200, "<!DOCTYPE vyr [<!ENTITY e \"&e;\">]><vyr mainPosX=\"&e;\"/>") },
        { "invalid UTF-8", juce::MemoryBlock ("VC2!\x0e\0\0\0<vyr a=\"\xff\"/>", 20) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The processor is not reset between cases, so each case also shows that the refusals
        // before it left nothing behind.
        core.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_TRUE (Snapshot (core) == before);
    }

    // Bytes that are not UTF-8 at the very end of a block whose length runs past it.
    const char broken[] = { 0x56, 0x43, 0x32, 0x21, 0x40, 0, 0, 0, '<', 'v', 'y', 'r', (char) 0xf0 };
    // The length field claims 0x40, or 64 bytes, but only five follow, and the last of them is a
    // lead byte with nothing after it.
    core.setStateInformation (broken, (int) sizeof (broken));
    // A null pointer with a positive size, then a valid pointer with a negative size.
    core.setStateInformation (nullptr, 100);
    core.setStateInformation (validBytes, -1);
    EXPECT_TRUE (Snapshot (core) == before);
}

TEST_F (VyrStateDocumentTest, ValuesOutsideTheirRangesAreLimitedAndGarbageTakesTheDefault)
{
    VyrCore core;
    const auto& band = core.engine->eqSettings.getReference (0);
    // Reads a global parameter's normalised value by its id.
    const auto parameter = [&core] (const char* id) { return core.params->getParameter (id)->getValue(); };

    const struct
    {
        // Each case gives attributes for the program element and for the first eq element, and a
        // check to run after the load.
        const char* name;
        const char* program;  // attributes of "program"
        const char* eq;       // attributes of the first "eq"
        std::function<void()> check;
    } cases[] {
        { "type above", "", "type=\"99\" on=\"1\"", [&] { EXPECT_EQ (band.type, 7); } },
        { "type below", "", "type=\"-4\" on=\"1\"", [&] { EXPECT_EQ (band.type, 0); } },
        { "type huge", "", "type=\"99999999999999999999\" on=\"1\"", [&] { EXPECT_EQ (band.type, 7); } },
        { "type text", "", "type=\"lowshelf\" on=\"1\"", [&] { EXPECT_EQ (band.type, 0); } },
        { "slope above", "", "type=\"4\" dboctave=\"7.9\"", [&] { EXPECT_EQ (band.dbOctave, 5); } },
        { "slope below", "", "type=\"4\" dboctave=\"-3\"", [&] { EXPECT_EQ (band.dbOctave, 0); } },
        { "slope NaN", "", "type=\"4\" dboctave=\"nan\"", [&] { EXPECT_EQ (band.dbOctave, 0); } },
        { "mode huge", "", "mode=\"1e300\"", [&] { EXPECT_EQ (band.mode, 4); } },
        { "mode text", "", "mode=\"side\"", [&] { EXPECT_EQ (band.mode, 0); } },
        { "frequency infinite", "", "frequency=\"inf\"", [&] { EXPECT_FLOAT_EQ (band.frequency, 1000.0f); } },
        { "frequency overflow", "", "frequency=\"1e999\"", [&] { EXPECT_FLOAT_EQ (band.frequency, 1000.0f); } },
        { "frequency negative", "", "frequency=\"-50\"", [&] { EXPECT_FLOAT_EQ (band.frequency, 10.0f); } },
        { "gain huge", "", "gain=\"1e300\"", [&] { EXPECT_FLOAT_EQ (band.gain, 36.0f); } },
        { "gain NaN", "", "gain=\"NaN\"", [&] { EXPECT_FLOAT_EQ (band.gain, 0.0f); } },
        { "Q huge", "", "q=\"4e38\"", [&] { EXPECT_FLOAT_EQ (band.q, 40.0f); } },
        { "Q garbage", "", "q=\"-\"", [&] { EXPECT_NEAR (band.q, 0.707f, 1.0e-3); } },
        { "Q at the lower bound", "", "q=\"0.025\"", [&] { EXPECT_EQ (band.q, 0.025f); } },
        { "Q below the lower bound", "", "q=\"0.01\"", [&] { EXPECT_FLOAT_EQ (band.q, 0.1f); } },
        { "dynamic range", "", "DynamicRange=\"-1e9\"", [&] { EXPECT_FLOAT_EQ (band.dynamicRange, -36.0f); } },
        { "threshold", "", "DynamicThreshold=\"-1000\"", [&] { EXPECT_FLOAT_EQ (band.dynamicThresholdDb, -100.0f); } },
        { "attack", "", "DynamicAttack=\"50\"", [&] { EXPECT_FLOAT_EQ (band.dynamicAttackSec, 1.0f); } },
        { "release NaN", "", "DynamicRelease=\"nan\"", [&] { EXPECT_NEAR (band.dynamicReleaseSec, 0.1f, 1.0e-3); } },
        { "visible range", "", "visibledecibelrange=\"0\"", [&] { EXPECT_FLOAT_EQ (band.visibleDecibelRange, 4.0f); } },
        { "volume above", "volume=\"2.5\"", "", [&] { EXPECT_FLOAT_EQ (parameter ("volume"), 1.0f); } },
        { "pan NaN", "pan=\"nan\"", "", [&] { EXPECT_FLOAT_EQ (parameter ("pan"), 0.5f); } },
        { "gain scale negative", "gainScale=\"-1\"", "", [&] { EXPECT_FLOAT_EQ (parameter ("gainScale"), 0.0f); } },
        { "selected band text", "selectedband=\"third\"", "", [&] { EXPECT_FLOAT_EQ (parameter ("selectedband"), 0.0f); } },
        { "show spectrum infinite", "showspectrum=\"-inf\"", "", [&] { EXPECT_FLOAT_EQ (parameter ("showspectrum"), 1.0f); } },
    };

    // Values that are not finite or cannot be parsed take the default, so frequency "inf" gives
    // 1000. Finite values outside the range are clamped, so -50 gives 10.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A minimal document built around the case's attributes; everything else takes what the
        // reader gives values the document leaves out.
        const auto text = juce::String ("<vyr><program ") + c.program + "><parametriceq><eq " + c.eq + "/></parametriceq></program></vyr>";
        const auto block = blockOf (text);
        core.setStateInformation (block.getData(), (int) block.getSize());
        c.check();
        // Besides the one value the case checks, every parameter and band must still be in range.
        expectSaneState (core);
    }
}

TEST_F (VyrStateDocumentTest, MidiMapTakesOnlyControllerNumbersThatNameASlot)
{
    VyrCore core;
    auto& map = core.params->midiMap;
    // Set before the load to show that a slot the document does not name keeps its entry.
    map.setParameterId (5, "pan");

    // The numbers 128, -1, a value wider than 32 bits and text are refused. Controller 7 is named
    // twice, to see which entry wins.
    const auto block = blockOf ("<vyr><program><midimap>"
                                "<map param=\"volume\" controllernumber=\"128\"/>"
                                "<map param=\"volume\" controllernumber=\"-1\"/>"
                                "<map param=\"volume\" controllernumber=\"4294967303\"/>"
                                "<map param=\"volume\" controllernumber=\"seven\"/>"
                                "<map param=\"phase\" controllernumber=\"7\"/>"
                                "<map param=\"volume\" controllernumber=\"7\"/>"
                                "<map param=\"gainScale\"/>"
                                "</midimap></program></vyr>");
    core.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (map.getParameterId (7), "volume");   // the later entry wins
    EXPECT_EQ (map.getParameterId (0), "gainScale"); // no number: controller 0
    EXPECT_EQ (map.getParameterId (5), "pan");       // not named: kept

    // The loop starts at 1 because slot 0 holds gainScale, from the entry without a number.
    for (int c = 1; c < VyrMidiMap::numControllers; ++c)
    {
        if (c != 5 && c != 7)
        {
            EXPECT_TRUE (map.getParameterId (c).isEmpty()) << c;
        }
    }
}

TEST_F (VyrStateDocumentTest, ReaderFollowsTheDocumentRules)
{
    VyrCore core;
    ActionRecorder recorder;
    // The recorder collects the messages that each accepted load sends.
    core.addActionListener (&recorder);
    // The non-default state shows which values the reader resets when the document leaves them
    // out.
    makeNonDefault (core);
    auto& bands = core.engine->eqSettings;

    // Three bands: the rest, and every value a band element leaves out, are a new band's (the
    // parameter defaults), as in a fresh instance.
    core.setStateInformationFromXml (juce::parseXML ("<VYR mainPosX=\"12\" customBackgroundColor=\"ff000000\">"
                                                     "<program><parametriceq visibledecibelrange=\"12\">"
                                                     "<eq type=\"3\" on=\"1\" visibledecibelrange=\"20\"/><eq/><eq/><eq/>"
                                                     "</parametriceq></program></VYR>").get());
    // The upper-case root VYR is accepted. Band 0's own visibledecibelrange of 20 wins over the 12
    // given on parametriceq.
    EXPECT_EQ (bands.getReference (0).type, EqSetting::HighShelf);
    EXPECT_TRUE (bands.getReference (0).on);
    EXPECT_FLOAT_EQ (bands.getReference (0).visibleDecibelRange, 20.0f);
    // Bands 1 to 3 are empty elements and bands from 4 on are absent; both come back off and
    // enabled, with a dynamic range of 0.
    EXPECT_FALSE (bands.getReference (1).on);
    EXPECT_TRUE (bands.getReference (1).enabled);
    EXPECT_FLOAT_EQ (bands.getReference (1).dynamicRange, 0.0f);
    EXPECT_TRUE (bands.getReference (4).enabled);
    EXPECT_FLOAT_EQ (bands.getReference (4).dynamicRange, 0.0f);
    EXPECT_FALSE (bands.getReference (4).dynamicAutoThreshold);
    // A program without a name is read as "default".
    EXPECT_EQ (core.programName.load(), "default");
    EXPECT_EQ (core.mainPosX, 12);
    // The document sets only the background colour, so the pair stored by makeNonDefault stays.
    EXPECT_EQ (core.customColours.load(), (CustomColours { juce::Colour (0xff102030), juce::Colour (0x80a0b0c0) })); // one colour alone changes neither
    // The program leaves volume out, so volume returns to its default of 0.5, although
    // makeNonDefault had set 0.3.
    EXPECT_FLOAT_EQ (core.params->getParameter ("volume")->getValue(), 0.5f);
    // Metadata the document does not carry is cleared.
    EXPECT_TRUE (core.params->presetData.load().author.isEmpty());

    // A root without children: the resets and defaults only.
    core.setStateInformationFromXml (juce::parseXML ("<vyr/>").get());
    // Band 0, which the previous document had switched on, goes back to off.
    EXPECT_FALSE (bands.getReference (0).on);

    // With MIDI lock on, the map stays.
    core.params->getParameter ("midilock")->setValueNotifyingHost (1.0f);
    core.params->midiMap.setParameterId (3, "pan");
    // With midilock on, both the document's map entry and its midilock="0" are ignored.
    core.setStateInformationFromXml (juce::parseXML ("<vyr><program midilock=\"0\"><midimap><map param=\"volume\" controllernumber=\"3\"/></midimap></program></vyr>").get());
    EXPECT_EQ (core.params->midiMap.getParameterId (3), "pan");
    EXPECT_FLOAT_EQ (core.params->getParameter ("midilock")->getValue(), 1.0f);

    // The messages arrive asynchronously, so they are delivered before the count: one for each of
    // the three accepted loads above.
    deliverPendingMessages();
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "New Preset Loaded", "New Preset Loaded", "New Preset Loaded" }));

    // A foreign root and a null document change nothing and announce nothing.
    const Snapshot before (core);
    core.setStateInformationFromXml (juce::parseXML ("<programs/>").get());
    core.setStateInformationFromXml (nullptr);
    deliverPendingMessages();
    EXPECT_TRUE (Snapshot (core) == before);
    // Still three, because the refused loads sent nothing.
    EXPECT_EQ (recorder.messages.size(), 3);
    core.removeActionListener (&recorder);
}

TEST_F (VyrStateDocumentTest, HostStateRestoresTheMidiSwitchesWithoutClearingAndPresetsKeepThem)
{
    // Every MIDI switch is on in this text, and the map assigns volume to controller 3.
    const juce::String text ("<vyr><program midilearn=\"1\" midiclear=\"1\" midilock=\"1\" midieditselected=\"1\">"
                             "<midimap><map param=\"volume\" controllernumber=\"3\"/></midimap></program></vyr>");
    const juce::StringArray switches { "midilearn", "midiclear", "midilock", "midieditselected" };
    VyrCore core;

    // A preset or snapshot leaves the switches as the user has them.
    core.setStateInformationFromXml (juce::parseXML (text).get());

    // setStateInformationFromXml leaves the switches at their current value of 0.
    for (const auto& id : switches)
        EXPECT_EQ (core.params->getParameter (id)->getValue(), 0.0f) << id;

    // The host's state brings them back, and "midiclear" comes back on without clearing the map.
    const auto block = blockOf (text);
    // The same text, read through a host block, turns them on.
    core.setStateInformation (block.getData(), (int) block.getSize());

    for (const auto& id : switches)
        EXPECT_EQ (core.params->getParameter (id)->getValue(), 1.0f) << id;

    EXPECT_TRUE (core.params->midiMap.learnEnabled.load());
    EXPECT_TRUE (core.params->midiMap.lockEnabled.load());
    EXPECT_TRUE (core.params->editSelected.load());
    // midiclear came back on, but the map entry loaded with it is still present.
    EXPECT_EQ (core.params->midiMap.getParameterId (3), "volume");
}

//==============================================================================
TEST_F (VyrStateDocumentTest, PresetFilesRoundTripAndNameTheProgram)
{
    VyrCore source;
    makeNonDefault (source);
    // The file name without its extension becomes the program name.
    const auto file = home.getChildFile ("My Preset.vyreq");

    ASSERT_TRUE (source.savePreset (file).wasOk());
    EXPECT_EQ (source.programName.load(), "My Preset");
    EXPECT_EQ (source.programFullPath.load(), file.getFullPathName());

    const auto text = file.loadFileAsString();
    // A saved preset starts with this declaration and a CRLF line end.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Custom colours are not written to a preset file, so the target below loads none.
    EXPECT_FALSE (text.contains ("customBackgroundColor"));
    // The preset is the only file at the top of home, so the save leaves nothing else beside it.
    EXPECT_TRUE (home.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size() == 1);

    VyrCore target;
    ASSERT_TRUE (target.loadPreset (file).wasOk());
    expectSameParameters (source, target);
    expectSameBands (source, target);
    EXPECT_EQ (target.programName.load(), "My Preset");
    EXPECT_EQ (target.programFullPath.load(), file.getFullPathName());
    EXPECT_FALSE (target.customColours.load().has_value());
}

TEST_F (VyrStateDocumentTest, FailedSaveKeepsTheOldFileNameAndPath)
{
    VyrCore core;
    core.programName.store ("Before");
    // This name and path must survive both failed saves.
    core.programFullPath.store ("/before.vyreq");

    // No such folder.
    EXPECT_TRUE (core.savePreset (home.getChildFile ("missing/x.vyreq")).failed());

    // A folder that cannot be written: the existing preset stays as it was.
    const auto folder = home.getChildFile ("locked");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto existing = folder.getChildFile ("Old.vyreq");
    // A preset with known content, in a folder that is about to lose its write permission.
    ASSERT_TRUE (existing.replaceWithText ("<vyr/>"));
    ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

    // The root user ignores the mode bits, so the failed save is checked only for other users.
    if (::geteuid() != 0) // root writes anyway
    {
        EXPECT_TRUE (core.savePreset (existing).failed());
        EXPECT_EQ (existing.loadFileAsString(), "<vyr/>");
    }

    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    // Write permission was given back above so that TearDown can delete the folder.
    EXPECT_EQ (core.programName.load(), "Before");
    EXPECT_EQ (core.programFullPath.load(), "/before.vyreq");
}

TEST_F (VyrStateDocumentTest, UnreadableOrForeignPresetFilesChangeNothing)
{
    VyrCore core;
    makeNonDefault (core);
    // A known path, so a refused load that changed it would be caught.
    core.programFullPath.store ("/before.vyreq");
    const Snapshot before (core);

    // Writes the text into home and returns the file; a failed write fails the test.
    const auto write = [this] (const char* name, const juce::String& text)
    {
        const auto file = home.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    };

    // A missing file, a folder, an empty file, text that is not XML, a foreign root and a cut
    // document.
    const juce::File files[] {
        home.getChildFile ("missing.vyreq"),
        home, // a folder
        write ("empty.vyreq", {}),
        write ("text.vyreq", "not xml at all"),
        write ("foreign.vyreq", "<?xml version=\"1.0\"?><programs><vyr/></programs>"),
        write ("cut.vyreq", "<vyr><program volume=\"0.1\"><parametriceq><eq"),
    };

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        EXPECT_TRUE (core.loadPreset (file).failed());
        EXPECT_TRUE (Snapshot (core) == before);
        // Snapshot does not cover the program name or path, so they are checked on their own.
        EXPECT_EQ (core.programName.load(), "Busy");
        EXPECT_EQ (core.programFullPath.load(), "/before.vyreq");
    }
}
} // namespace
