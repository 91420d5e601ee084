// Every parameter a host can set survives a save and reload: a strict validator's state check
// (random values, stepped ones included, in several orders and after other checks have run),
// a band switched off at save time, the reserves and the MIDI switches; through the test host on
// each built module with fresh instances.

#include "BandParameters.h"
#include "BuiltModules.h"
#include "HostStateBlocks.h"
#include "PluginParameters.h"
#include "TestSignals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <thread>

namespace
{
constexpr int midiLearnIndex = 10, midiClearIndex = 11, midiLockIndex = 12, editSelectedIndex = 13;
constexpr int firstGlobalReserve = 14;
constexpr int firstBandReserve = 15;

/** Parameters that hold whole numbers: every switch, choice and integer. */
bool isStepped (int index)
{
    if (index == processingParameterIndex)
        return true;

    if (index < numGlobalParameters)
        return ! (index == 1 || index == 2 || index == 5 || index == 6 || index == 7);

    const auto offset = (index - numGlobalParameters) % numParametersPerBand;
    return ! (offset == qParameter || offset == gainParameter || offset == frequencyParameter
              || (offset >= rangeParameter && offset <= releaseParameter));
}

/** The number of steps above the lowest of a stepped parameter (its highest whole number). */
int stepCount (int index)
{
    if (index == processingParameterIndex)
        return 3;

    if (index < numGlobalParameters)
        return index == 9 ? 15 : 1;

    switch ((index - numGlobalParameters) % numParametersPerBand)
    {
        case typeParameter: return 7;
        case octaveParameter: return 5;
        case modeParameter: return 4;
        default: return 1;
    }
}

/** The value a continuous parameter plays, in its own unit, from a normalised value. */
double plainValue (int index, float normalised)
{
    if (index < numGlobalParameters)
        return normalised;

    const auto v = (double) normalised;

    switch ((index - numGlobalParameters) % numParametersPerBand)
    {
        case qParameter: return juce::NormalisableRange<float> (0.025f, 40.0f, 0.0f, 0.18665241f).convertFrom0to1 (normalised);
        case frequencyParameter: return juce::NormalisableRange<float> (10.0f, 30000.0f, 0.0f, 0.17236994f).convertFrom0to1 (normalised);
        case gainParameter:
        case rangeParameter: return -36.0 + 72.0 * v;
        case thresholdParameter: return 100.0 * v - 100.0;
        case attackParameter: return v * v;
        case releaseParameter: return 0.99 * v * v + 0.01;
        default: return v;
    }
}

/** Stepped values exactly; continuous ones within the float rounding of the value the plug-in
    holds (a few units in the last place of it), or of the normalised value. */
testing::AssertionResult sameValue (int index, float expected, float actual)
{
    if (isStepped (index) ? expected == actual : std::abs (expected - actual) <= 1.0e-6f)
        return testing::AssertionSuccess();

    if (! isStepped (index))
    {
        const auto a = plainValue (index, expected), b = plainValue (index, actual);
        const auto ulp = (double) std::numeric_limits<float>::epsilon() * std::max ({ std::abs (a), std::abs (b), 1.0e-30 });

        if (std::abs (a - b) <= 4.0 * ulp)
            return testing::AssertionSuccess();
    }

    return testing::AssertionFailure() << "expected " << expected << ", reads " << actual;
}

/** Sets every parameter, in the given order of indices, to a random normalised value: fractions
    for stepped parameters too, as a validator sends them. */
void setRandomValues (vyrhost::PluginSession& session, const std::vector<int>& order, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (const auto index : order)
        parameterAt (session, index).setValueNotifyingHost (unit (random));
}

enum class Order { forwards, backwards, shuffled };

std::vector<int> parameterOrder (Order order, std::mt19937& random)
{
    std::vector<int> indices (numPluginParameters);
    std::iota (indices.begin(), indices.end(), 0);

    if (order == Order::backwards)
        std::reverse (indices.begin(), indices.end());
    else if (order == Order::shuffled)
        std::shuffle (indices.begin(), indices.end(), random);

    return indices;
}

void expectSameValues (vyrhost::PluginSession& session, const std::vector<float>& expected, const char* where)
{
    for (int index = 0; index < numPluginParameters; ++index)
        EXPECT_TRUE (sameValue (index, expected[(size_t) index], parameterAt (session, index).getValue()))
            << where << ": parameter " << index << " " << parameterAt (session, index).getName (64);
}

/** The level change in dB of a sine through the instance, measured after it settled. */
double sineGainDb (vyrhost::PluginSession& session, float hz)
{
    const auto input = vyrhost::makeTestSignal ("sine:" + juce::String (hz) + ":-12", 2, 24000, 48000.0);
    const auto output = session.process (*input, nullptr, 48000.0, { 512 });
    return juce::Decibels::gainToDecibels (output.getRMSLevel (0, 12000, 12000) / input->getRMSLevel (0, 12000, 12000));
}

/** Maps controller 7 to "volume" through MIDI learn, as a user does, and switches learn off again. */
void learnVolumeController (vyrhost::PluginSession& session)
{
    parameterAt (session, midiLearnIndex).setValueNotifyingHost (1.0f);
    parameterAt (session, 1).setValueNotifyingHost (0.3f);
    juce::AudioBuffer<float> silence (2, 1024);
    silence.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 100);
    session.process (silence, nullptr, 48000.0, { 256 }, 0, true, &midi);
    parameterAt (session, midiLearnIndex).setValueNotifyingHost (0.0f);
}

class StateRoundTripTest : public testing::TestWithParam<BuiltModule> {};

//==================================================================================================
TEST_P (StateRoundTripTest, RandomValuesOfEveryParameterComeBackInEveryOrderAndSeed)
{
    // One instance runs the check again and again, as a validator runs it after its other checks;
    // each run starts from what the previous one left.
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    struct Run
    {
        unsigned seed;
        Order order;
    };

    static constexpr Run runs[] = { { 1, Order::forwards }, { 2, Order::backwards }, { 3, Order::shuffled },
                                    { 42, Order::shuffled }, { 1234, Order::forwards }, { 99, Order::backwards } };

    for (const auto& run : runs)
    {
        SCOPED_TRACE (testing::Message() << "seed " << run.seed << ", order " << (int) run.order);
        std::mt19937 random (run.seed);

        setRandomValues (*session, parameterOrder (run.order, random), random);
        const auto before = parameterValues (*session, numPluginParameters);

        // A stepped parameter reads back the step it acts on as soon as it is set.
        for (int index = 0; index < numPluginParameters; ++index)
        {
            if (isStepped (index))
            {
                const auto step = before[(size_t) index] * (float) stepCount (index);
                EXPECT_NEAR (step, std::round (step), 1.0e-5f) << "parameter " << index;
            }
        }

        const auto state = session->getState();
        setRandomValues (*session, parameterOrder (Order::shuffled, random), random);
        session->setState (state);
        expectSameValues (*session, before, "restored");

        auto fresh = loadModule (GetParam());
        ASSERT_NE (fresh, nullptr);
        fresh->setState (state);
        expectSameValues (*fresh, before, "restored into a fresh instance");
        EXPECT_EQ (fresh->getState(), state) << "save, load, save gives other bytes";
        EXPECT_EQ (session->getState(), state) << "the restored instance saves other bytes";
    }
}

TEST_P (StateRoundTripTest, ValuesInPartsOfARangeTheBandClampsComeBackAsTheHostReadThem)
{
    // Near the low ends of Q and frequency many normalised values play the same clamped value.
    struct ClampedCase
    {
        int band;
        BandParameter which;
        float normalised;
    };

    static constexpr ClampedCase cases[] = {
        { 14, qParameter, 0.003037f }, { 13, qParameter, 0.017137f }, { 15, frequencyParameter, 0.0104f },
        { 0, qParameter, 0.0001f },    { 1, frequencyParameter, 0.001f }, { 2, qParameter, 0.03f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "band " << c.band << " parameter " << (int) c.which << " at " << c.normalised);
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);

        bandParameter (*session, c.band, c.which).setValueNotifyingHost (c.normalised);
        // A CLAP plug-in never echoes a host's change: it has the host rescan the values from its
        // main-thread callback, which comes once the host's message loop has run.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        const auto before = bandParameter (*session, c.band, c.which).getValue();
        const auto state = session->getState();

        auto reloaded = loadModule (GetParam());
        ASSERT_NE (reloaded, nullptr);
        reloaded->setState (state);
        EXPECT_NEAR (bandParameter (*reloaded, c.band, c.which).getValue(), before, 1.0e-4f);

        session->setState (state);
        EXPECT_NEAR (bandParameter (*session, c.band, c.which).getValue(), before, 1.0e-4f) << "restored into the same instance";
    }
}

TEST_P (StateRoundTripTest, EverySwitchChoiceAndIntegerDeclaresItsSteps)
{
    if (juce::String (GetParam().format) == "VST2")
        GTEST_SKIP() << "VST2 declares no steps";

    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    for (int index = 0; index < numPluginParameters; ++index)
    {
        auto& parameter = parameterAt (*session, index);
        SCOPED_TRACE (testing::Message() << "parameter " << index << " " << parameter.getName (64));
        EXPECT_EQ (parameter.isDiscrete(), isStepped (index));

        if (isStepped (index))
        {
            EXPECT_EQ (parameter.getNumSteps(), stepCount (index) + 1);
        }
    }
}

TEST_P (StateRoundTripTest, BandSwitchedOffAtSaveTimeSoundsAsSetWhenSwitchedOnAfterReload)
{
    constexpr int band = 1;
    constexpr float centreHz = 3000.0f;
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    bandParameter (*session, band, onParameter).setValueNotifyingHost (1.0f);
    bandParameter (*session, band, gainParameter).setValueNotifyingHost (normalisedGain (6.0f));
    bandParameter (*session, band, frequencyParameter).setValueNotifyingHost (normalisedFrequency (centreHz));
    bandParameter (*session, band, qParameter).setValueNotifyingHost (normalisedQ (2.0f));
    const auto original = sineGainDb (*session, centreHz);
    EXPECT_NEAR (original, 6.0, 0.1) << "a bell's gain at its centre";

    bandParameter (*session, band, onParameter).setValueNotifyingHost (0.0f);
    const auto state = session->getState();

    auto reloaded = loadModule (GetParam());
    ASSERT_NE (reloaded, nullptr);
    reloaded->setState (state);
    EXPECT_NEAR (sineGainDb (*reloaded, centreHz), 0.0, 0.01) << "the band comes back off";

    bandParameter (*reloaded, band, onParameter).setValueNotifyingHost (1.0f);
    EXPECT_NEAR (sineGainDb (*reloaded, centreHz), original, 0.01);
    EXPECT_NEAR (sineGainDb (*reloaded, 300.0f), 0.0, 0.1) << "a bell leaves a tone far from its centre alone";
}

TEST_P (StateRoundTripTest, OldDocumentWithEmptyElementsForOffBandsLoadsAsBefore)
{
    // As documents were written until now: bands that were off as "eq" elements without attributes.
    auto document = juce::parseXML (R"(<vyr curprogram="0" version="3" mainPosX="0">
  <program bypass="0.0" volume="0.5" pan="0.5" phase="0.0" programname="old">
    <midimap/>
    <parametriceq visibledecibelrange="12.0">
      <eq type="0" q="0.70710676908493042" gain="6.0" frequency="1000.0" dboctave="0" mode="0" on="1"
          enabled="1" DynamicEnabled="0" DynamicAutoThreshold="1" DynamicSideChain="0" DynamicRange="0.0"
          DynamicThreshold="-50.0" DynamicAttack="0.025" DynamicRelease="0.1"/>
      <eq/><eq/><eq/><eq/><eq/><eq/><eq/><eq/><eq/><eq/><eq/><eq/><eq/><eq/><eq/>
    </parametriceq>
  </program>
</vyr>)");
    ASSERT_NE (document, nullptr);

    auto session = loadModule (GetParam());
    auto fresh = loadModule (GetParam());
    ASSERT_TRUE (session != nullptr && fresh != nullptr);

    // Whatever the instance held before, an empty element gives a new band.
    for (int band = 1; band < 16; ++band)
    {
        bandParameter (*session, band, gainParameter).setValueNotifyingHost (0.9f);
        bandParameter (*session, band, frequencyParameter).setValueNotifyingHost (0.2f);
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*document, block);
    session->setState (hostStateFor (GetParam(), *session, block));

    const auto defaults = parameterValues (*fresh, numPluginParameters);

    for (int index = bandParameterIndex (1, 0); index < numPluginParameters; ++index)
        EXPECT_EQ (parameterAt (*session, index).getValue(), defaults[(size_t) index]) << "parameter " << index;

    EXPECT_NEAR (sineGainDb (*session, 1000.0f), 6.0, 0.1);
    EXPECT_NEAR (plainValue (bandParameterIndex (0, gainParameter), bandParameter (*session, 0, gainParameter).getValue()), 6.0, 1.0e-5);
}

TEST_P (StateRoundTripTest, ReservesComeBackAndAStateWithoutThemResetsThem)
{
    struct Case
    {
        int index;
        const char* what;
    };

    const Case cases[] = { { firstGlobalReserve + 2, "global reserve" },
                           { bandParameterIndex (3, firstBandReserve + 3), "band reserve" },
                           { bandParameterIndex (15, firstBandReserve + 7), "last band's last reserve" } };

    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    const auto untouched = session->getState();

    for (const auto& c : cases)
        parameterAt (*session, c.index).setValueNotifyingHost (1.0f);

    const auto state = session->getState();
    auto reloaded = loadModule (GetParam());
    ASSERT_NE (reloaded, nullptr);
    reloaded->setState (state);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (parameterAt (*reloaded, c.index).getValue(), 1.0f);

        reloaded->setState (untouched);
        EXPECT_EQ (parameterAt (*reloaded, c.index).getValue(), 0.0f);
        reloaded->setState (state);
    }

    EXPECT_EQ (reloaded->getState(), state);
}

TEST_P (StateRoundTripTest, MidiSwitchesComeBackFromTheHostState)
{
    static constexpr int switches[] = { midiLearnIndex, midiLockIndex, editSelectedIndex, midiClearIndex };

    for (const auto on : switches)
    {
        SCOPED_TRACE (parameterAt (*loadModule (GetParam()), on).getName (64).toStdString());
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);
        parameterAt (*session, on).setValueNotifyingHost (1.0f);
        const auto state = session->getState();

        auto reloaded = loadModule (GetParam());
        ASSERT_NE (reloaded, nullptr);
        reloaded->setState (state);

        for (const auto index : switches)
            EXPECT_EQ (parameterAt (*reloaded, index).getValue(), index == on ? 1.0f : 0.0f) << parameterAt (*reloaded, index).getName (64);

        EXPECT_EQ (reloaded->getState(), state);
    }
}

TEST_P (StateRoundTripTest, MidiClearClearsOnEachPressKeepsItsValueAndIsRestoredWithoutClearing)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    auto& clear = parameterAt (*session, midiClearIndex);

    learnVolumeController (*session);
    ASSERT_EQ (numMapEntries (GetParam(), *session), 1);

    clear.setValueNotifyingHost (0.75f);
    EXPECT_EQ (numMapEntries (GetParam(), *session), 0) << "a rise past the switch point clears";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (clear.getValue(), 1.0f) << "the switch stays where the host put it";

    // Held on, it clears nothing more; the map learnt meanwhile is saved with the switch on.
    learnVolumeController (*session);
    clear.setValueNotifyingHost (1.0f);
    ASSERT_EQ (numMapEntries (GetParam(), *session), 1);
    const auto state = session->getState();

    auto reloaded = loadModule (GetParam());
    ASSERT_NE (reloaded, nullptr);
    reloaded->setState (state);
    EXPECT_EQ (parameterAt (*reloaded, midiClearIndex).getValue(), 1.0f);
    EXPECT_EQ (numMapEntries (GetParam(), *reloaded), 1) << "a restore does not clear";

    // An LV2 host's state also holds its own port values, free-wheeling (the offline learning) among them.
    if (juce::String (GetParam().format) == "LV2")
        EXPECT_EQ (pluginBlockOf (GetParam(), reloaded->getState()), pluginBlockOf (GetParam(), state));
    else
        EXPECT_EQ (reloaded->getState(), state);

    // Released and pressed again: cleared again.
    parameterAt (*reloaded, midiClearIndex).setValueNotifyingHost (0.0f);
    EXPECT_EQ (numMapEntries (GetParam(), *reloaded), 1);
    parameterAt (*reloaded, midiClearIndex).setValueNotifyingHost (1.0f);
    EXPECT_EQ (numMapEntries (GetParam(), *reloaded), 0);
}

INSTANTIATE_TEST_SUITE_P (Modules, StateRoundTripTest, testing::ValuesIn (builtModules()), moduleName);

//==================================================================================================
// VST2 hosts ask each pin whether it is active and part of a stereo pair. The ABI is declared here
// from VST 2.4 itself, not from the headers the module builds on, whose values are under test.
namespace vst24
{
struct Effect;
using Dispatcher = intptr_t (*) (Effect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

struct Effect
{
    int32_t magic;
    Dispatcher dispatcher;
};

struct PinProperties
{
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

constexpr int32_t getChunk = 23, setChunk = 24;
constexpr int32_t getInputProperties = 33, getOutputProperties = 34;
constexpr int32_t pinIsActive = 1, pinIsStereo = 2, pinUseSpeaker = 4;
} // namespace vst24

/** The module's own effect behind the test host's VST2 instance, to call its dispatcher directly. */
vst24::Effect* effectOf (juce::AudioPluginInstance& instance)
{
    struct EffectOf final : juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override { effect = reinterpret_cast<vst24::Effect*> (client.getAEffectPtr()); }
        vst24::Effect* effect = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.effect;
}

TEST (StateRoundTripVst2, PinsReportActiveStereoSpeakerPins)
{
    juce::String error;
    auto session = vyrhost::PluginSession::load (juce::File (VYREQ_VST2_PATH), error);
    ASSERT_NE (session, nullptr) << error;
    auto& instance = session->getInstance();
    auto* effect = effectOf (instance);
    ASSERT_NE (effect, nullptr);

    struct Pin
    {
        int32_t opcode, index, flags;
    };

    // A left channel starts a stereo pair, a right one does not; every pin is active and speaker-based.
    using namespace vst24;
    static constexpr Pin pins[] = { { getInputProperties, 0, pinIsActive | pinIsStereo | pinUseSpeaker },
                                    { getInputProperties, 1, pinIsActive | pinUseSpeaker },
                                    { getOutputProperties, 0, pinIsActive | pinIsStereo | pinUseSpeaker },
                                    { getOutputProperties, 1, pinIsActive | pinUseSpeaker } };

    for (const auto& pin : pins)
    {
        SCOPED_TRACE (testing::Message() << "opcode " << pin.opcode << ", pin " << pin.index);
        PinProperties properties {};
        ASSERT_NE (effect->dispatcher (effect, pin.opcode, pin.index, 0, &properties, 0.0f), 0);
        EXPECT_EQ (properties.flags, pin.flags);
    }

    // The framework's host reads the same answers.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    EXPECT_TRUE (instance.isInputChannelStereoPair (0));
    EXPECT_TRUE (instance.isOutputChannelStereoPair (0));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

// A VST2 host owns no copy of the chunk it asks for: it reads the plug-in's memory, on whichever
// thread and for as long as it takes (a slow disk, a project saved in the background), and may hand
// the same pointer straight back to restore it. The chunk stays valid until the next get-chunk.
TEST (StateRoundTripVst2, ChunkStaysValidUntilTheNextGetChunk)
{
    juce::String error;
    auto session = vyrhost::PluginSession::load (juce::File (VYREQ_VST2_PATH), error);
    ASSERT_NE (session, nullptr) << error;
    auto* effect = effectOf (session->getInstance());
    ASSERT_NE (effect, nullptr);

    auto& volume = parameterAt (*session, 1);
    volume.setValueNotifyingHost (0.3f);

    for (const auto programOnly : { 0, 1 })
    {
        SCOPED_TRACE (programOnly == 0 ? "bank chunk" : "program chunk");
        void* chunk = nullptr;
        const auto size = (size_t) effect->dispatcher (effect, vst24::getChunk, programOnly, 0, &chunk, 0.0f);
        ASSERT_NE (chunk, nullptr);
        ASSERT_GT (size, 0u);
        const juce::MemoryBlock taken (chunk, size);

        // Longer than the framework's own client kept it for, with the module's message thread running.
        std::this_thread::sleep_for (std::chrono::milliseconds (2500));
        EXPECT_EQ (juce::MemoryBlock (chunk, size), taken) << "the chunk handed out changed before the next get-chunk";

        // The same memory handed back restores the state it holds.
        volume.setValueNotifyingHost (0.8f);
        effect->dispatcher (effect, vst24::setChunk, programOnly, (intptr_t) size, chunk, 0.0f);
        EXPECT_NEAR (volume.getValue(), 0.3f, 1.0e-6f);
    }
}
} // namespace
