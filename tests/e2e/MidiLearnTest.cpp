#include "BuiltModules.h"
#include "HostStateBlocks.h"

namespace
{
/** Host order is the same in every format (VST3 appends its MIDI controller parameters). */
constexpr int volumeIndex = 1, panIndex = 2, midiLearnIndex = 10;

class MidiLearnTest : public ::testing::TestWithParam<BuiltModule> {};

// Offline rendering applies controller changes at once on the audio thread: when the render
// returns, the controller is mapped to the learnt parameter and that parameter holds value/127.
TEST_P (MidiLearnTest, OfflineRenderWithLearnThenControllerMovesTheLearntParameter)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    const auto& parameters = session->getInstance().getParameters();
    ASSERT_GT (parameters.size(), midiLearnIndex);
    auto* volume = parameters[volumeIndex];
    ASSERT_EQ (volume->getName (64), "Volume");
    ASSERT_EQ (parameters[panIndex]->getName (64), "Pan");
    ASSERT_EQ (parameters[midiLearnIndex]->getName (64), "Midi Learn");

    parameters[midiLearnIndex]->setValueNotifyingHost (1.0f);
    volume->setValueNotifyingHost (0.3f);

    juce::AudioBuffer<float> input (2, 2048);
    input.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, 64), 700);

    session->process (input, nullptr, 48000.0, { 256 }, 0, true, &midi);

    const auto document = pluginDocument (GetParam(), *session);
    ASSERT_NE (document, nullptr);
    const auto* program = document->getFirstChildElement();
    ASSERT_NE (program, nullptr);

    EXPECT_NEAR (program->getDoubleAttribute ("volume"), 64.0 / 127.0, 1.0e-6);
    EXPECT_NEAR (program->getDoubleAttribute ("pan"), 0.5, 1.0e-6) << "only the learnt parameter moves";

    const auto* map = program->getChildByName ("midimap");
    ASSERT_NE (map, nullptr);
    ASSERT_EQ (map->getNumChildElements(), 1);
    EXPECT_EQ (map->getChildElement (0)->getStringAttribute ("param"), "volume");
    EXPECT_EQ (map->getChildElement (0)->getIntAttribute ("controllernumber", -1), 7);
}

INSTANTIATE_TEST_SUITE_P (Modules, MidiLearnTest, ::testing::ValuesIn (builtModules()), moduleName);
} // namespace
