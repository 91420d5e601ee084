#include "BandParameters.h"
#include "ClapHostParameter.h"
#include "HostStateBlocks.h"
#include "PluginParameters.h"
#include "TestSignals.h"

#include <cmath>
#include <map>

// What a host saves, restores and reads back from a fresh instance.
namespace
{
constexpr int volumeIndex = 1, midiLearnIndex = 10, midiClearIndex = 11;

/** Gain at 1 kHz of a -6 dBFS sine, left channel, once settled. */
double gainAt1kHz (vyrhost::PluginSession& session)
{
    const auto signal = vyrhost::makeTestSignal ("sine:1000:-6", 2, 48000, 48000.0);
    const auto output = session.process (*signal, nullptr, 48000.0, { 512 });
    return 20.0 * std::log10 (output.getRMSLevel (0, 24000, 24000) / signal->getRMSLevel (0, 24000, 24000));
}

void expectValues (vyrhost::PluginSession& session, const std::vector<float>& expected)
{
    for (int i = 0; i < numPluginParameters; ++i)
        EXPECT_NEAR (parameterAt (session, i).getValue(), expected[(size_t) i], 1.0e-7) << i << " " << parameterAt (session, i).getName (64);
}

class BandStateTest : public testing::TestWithParam<BuiltModule>
{
};

TEST_P (BandStateTest, FreshStateRoundTripChangesNoParameter)
{
    auto source = loadModule (GetParam());
    auto target = loadModule (GetParam());
    ASSERT_TRUE (source != nullptr && target != nullptr);

    const auto expected = parameterValues (*source, numPluginParameters);
    target->setState (source->getState());

    // Within float rounding: a Q default off its parameter's grid would come back snapped to it.
    expectValues (*target, expected);
}

// On a fresh install the factory bank is in place, but holds no "default.vyreq" of the user's:
// a new instance starts with every parameter at its default, which is also what DEFAULT gives.
TEST_P (BandStateTest, ANewInstanceOnAFreshInstallStartsAtEveryDefault)
{
    // A VST2 host learns no defaults from the plug-in to compare with.
    if (juce::String (GetParam().format) == "VST2")
        GTEST_SKIP();

    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    for (int i = 0; i < numPluginParameters; ++i)
        EXPECT_EQ (parameterAt (*session, i).getValue(), parameterAt (*session, i).getDefaultValue())
            << i << " " << parameterAt (*session, i).getName (64);
}

TEST_P (BandStateTest, StateWrittenBeforeABandEditRestoresItsAbsence)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    const auto before = session->getState();
    const auto defaults = parameterValues (*session, numPluginParameters);

    bandParameter (*session, 0, onParameter).setValueNotifyingHost (1.0f);
    bandParameter (*session, 0, gainParameter).setValueNotifyingHost ((12.0f + 36.0f) / 72.0f);
    EXPECT_NEAR (gainAt1kHz (*session), 12.0, 0.05) << "a new band acts as soon as it is switched on";

    session->setState (before);
    EXPECT_NEAR (gainAt1kHz (*session), 0.0, 0.01);
    expectValues (*session, defaults);
}

TEST_P (BandStateTest, MidiClearFromTheHostClearsALearntMapEveryTime)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    auto& learn = parameterAt (*session, midiLearnIndex);
    auto& clear = parameterAt (*session, midiClearIndex);
    ASSERT_EQ (clear.getName (64), "Midi Clear");

    juce::AudioBuffer<float> silence (2, 1024);
    silence.clear();

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round + 1));

        learn.setValueNotifyingHost (1.0f);
        parameterAt (*session, volumeIndex).setValueNotifyingHost (0.3f);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7 + round, 64), 100);
        session->process (silence, nullptr, 48000.0, { 256 }, 0, true, &midi);
        learn.setValueNotifyingHost (0.0f);
        ASSERT_EQ (numMapEntries (GetParam(), *session), 1);

        clear.setValueNotifyingHost (1.0f);
        session->process (silence, nullptr, 48000.0, { 256 });
        EXPECT_EQ (numMapEntries (GetParam(), *session), 0);

        // The switch keeps what the host set, past the plug-in's message-thread timers; the host
        // releases it before the next press.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (clear.getValue(), 1.0f) << "the host reads back the value it set";
        clear.setValueNotifyingHost (0.0f);
    }
}

TEST_P (BandStateTest, UnknownMidiMapEntrySurvivesLoadAndSave)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    auto document = pluginDocument (GetParam(), *session);
    ASSERT_NE (document, nullptr);
    auto* map = document->getFirstChildElement()->getChildByName ("midimap");
    ASSERT_NE (map, nullptr);
    auto* entry = map->createNewChildElement ("map");
    entry->setAttribute ("param", "FutureParameter");
    entry->setAttribute ("controllernumber", 9);
    auto* known = map->createNewChildElement ("map");
    known->setAttribute ("param", "volume");
    known->setAttribute ("controllernumber", 10);

    // Through a second instance of the format, as a host restoring a project does.
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*document, block);
    auto target = loadModule (GetParam());
    ASSERT_NE (target, nullptr);
    target->setState (hostStateFor (GetParam(), *target, block));

    const auto saved = pluginDocument (GetParam(), *target);
    ASSERT_NE (saved, nullptr);
    const auto* savedMap = saved->getFirstChildElement()->getChildByName ("midimap");
    ASSERT_NE (savedMap, nullptr);
    std::map<int, juce::String> entries;

    for (const auto* e : savedMap->getChildIterator())
        entries[e->getIntAttribute ("controllernumber")] = e->getStringAttribute ("param");

    EXPECT_EQ (entries, (std::map<int, juce::String> { { 9, "FutureParameter" }, { 10, "volume" } }));
}

INSTANTIATE_TEST_SUITE_P (Modules, BandStateTest, testing::ValuesIn (builtModules()), moduleName);

//==============================================================================
#ifdef VYREQ_CLAP_PATH
const BuiltModule clapModule { "CLAP", VYREQ_CLAP_PATH };

vyrhost::ClapHostParameter& clapParameterAt (vyrhost::PluginSession& session, int index)
{
    return dynamic_cast<vyrhost::ClapHostParameter&> (parameterAt (session, index));
}

/** The integer range of each stepped parameter by host index; every other parameter is continuous. */
std::map<int, std::pair<int, int>> steppedRanges()
{
    std::map<int, std::pair<int, int>> ranges;

    for (const auto index : { 0, 3, 4, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21 })
        ranges[index] = { 0, 1 };

    ranges[9] = { 0, 15 }; // selected band

    for (int band = 0; band < 16; ++band)
    {
        ranges[bandParameterIndex (band, 0)] = { 0, 7 }; // type
        ranges[bandParameterIndex (band, 4)] = { 0, 5 }; // slope
        ranges[bandParameterIndex (band, 5)] = { 0, 4 }; // channel mode

        for (const auto offset : { 6, 7, 8, 9, 10, 15, 16, 17, 18, 19, 20, 21, 22 })
            ranges[bandParameterIndex (band, offset)] = { 0, 1 };
    }

    ranges[processingParameterIndex] = { 0, 3 };
    return ranges;
}

TEST (ClapBandStateTest, SteppedParametersDeclareTheirIntegerRangesAndReadBackWhatWasSet)
{
    auto session = loadModule (clapModule);
    ASSERT_NE (session, nullptr);
    const auto stepped = steppedRanges();

    for (int i = 0; i < numPluginParameters; ++i)
    {
        auto& parameter = clapParameterAt (*session, i);
        SCOPED_TRACE (parameter.getName (64));
        const auto found = stepped.find (i);

        if (found == stepped.end())
        {
            EXPECT_FALSE (parameter.isDiscrete());
            EXPECT_EQ (parameter.getMinimum(), 0.0);
            EXPECT_EQ (parameter.getMaximum(), 1.0);
            continue;
        }

        const auto [minimum, maximum] = found->second;
        ASSERT_TRUE (parameter.isDiscrete());
        EXPECT_EQ (parameter.getMinimum(), (double) minimum);
        EXPECT_EQ (parameter.getMaximum(), (double) maximum);
        EXPECT_EQ (parameter.getNumSteps(), maximum - minimum + 1);

        for (int value = maximum; value >= minimum; --value)
        {
            parameter.setValueNotifyingHost ((float) (value - minimum) / (float) (maximum - minimum));
            EXPECT_EQ (parameter.readFromPlugin(), (double) value);
        }
    }
}

TEST (ClapBandStateTest, ValuesFlushedOutsideProcessingReachTheBandsAndSurviveSaveAndLoad)
{
    auto source = loadModule (clapModule);
    ASSERT_NE (source, nullptr);

    // Band 2: a high-pass at 24 dB per octave, 250 Hz, Q 2, and band 3: a -9 dB dynamic low shelf
    // with its detector set, all flushed while the plug-in is inactive.
    const std::vector<std::pair<int, float>> edits {
        { bandParameterIndex (2, 6), 1.0f }, { bandParameterIndex (2, 0), 4.0f / 7.0f }, { bandParameterIndex (2, 4), 1.0f / 5.0f },
        { bandParameterIndex (2, 3), normalisedFrequency (250.0f) },
        { bandParameterIndex (2, 1), normalisedQ (2.0f) },
        { bandParameterIndex (3, 6), 1.0f }, { bandParameterIndex (3, 0), 1.0f / 7.0f }, { bandParameterIndex (3, 2), (36.0f - 9.0f) / 72.0f },
        { bandParameterIndex (3, 8), 1.0f }, { bandParameterIndex (3, 9), 1.0f }, { bandParameterIndex (3, 11), 0.3f },
        // A threshold and a release whose conversion to dB and seconds and back is off by a bit.
        { bandParameterIndex (3, 12), 0.013f }, { bandParameterIndex (3, 13), 0.3f }, { bandParameterIndex (3, 14), 0.199f },
    };

    for (const auto& [index, value] : edits)
        parameterAt (*source, index).setValueNotifyingHost (value);

    const auto saved = source->getState();
    auto target = loadModule (clapModule);
    ASSERT_NE (target, nullptr);
    target->setState (saved);

    for (const auto& [index, value] : edits)
    {
        SCOPED_TRACE (parameterAt (*target, index).getName (64));
        EXPECT_NEAR (clapParameterAt (*target, index).toNormalised (clapParameterAt (*target, index).readFromPlugin()),
                     parameterAt (*source, index).getValue(), 1.0e-6);
    }

    const auto resaved = target->getState();
    EXPECT_TRUE (resaved == saved) << "the reloaded instance saves the same bytes";

    // And the bands act: at 60 Hz the 24 dB per octave high-pass at 250 Hz alone cuts some 49 dB.
    const auto signal = vyrhost::makeTestSignal ("sine:60:-6", 2, 48000, 48000.0);
    const auto output = target->process (*signal, nullptr, 48000.0, { 512 });
    EXPECT_LT (20.0 * std::log10 (output.getRMSLevel (0, 24000, 24000) / signal->getRMSLevel (0, 24000, 24000)), -45.0);
}
#endif
} // namespace
