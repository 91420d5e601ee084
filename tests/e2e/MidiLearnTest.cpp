/*
 * Checks MIDI learn end to end in each built module: switching Midi Learn on, moving Volume and
 * then sending controller 7 maps that controller to Volume, after which each controller value v
 * sets Volume to v/127. The parameterised tests load a module per format, render through the
 * session's process call offline or in real time, and read the result either from the saved state
 * document or from the host's own parameter. A third test drives the VST3 component directly,
 * feeding parameter changes into each process call and reading the changes it reports back, since
 * that is where VST3 reports audio-thread changes.
 */
#include "BuiltModules.h"
#include "HostStateBlocks.h"
#include "Vst3Component.h"
#include "Vst3ParameterChanges.h"
#include "Vst3StereoBuses.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cmath>
#include <string>

namespace
{
/** Host order is the same in every format (VST3 appends its MIDI controller parameters). */
constexpr int volumeIndex = 1, panIndex = 2, midiLearnIndex = 10;

// Parameterised over the built modules, one instance per format, as instantiated at the end.
class MidiLearnTest : public ::testing::TestWithParam<BuiltModule> {};

// Offline rendering applies controller changes at once on the audio thread: when the render
// returns, the controller is mapped to the learnt parameter and that parameter holds value/127.
TEST_P (MidiLearnTest, OfflineRenderWithLearnThenControllerMovesTheLearntParameter)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    const auto& parameters = session->getInstance().getParameters();
    // The largest index used must exist before any parameter is looked up.
    ASSERT_GT (parameters.size(), midiLearnIndex);
    auto* volume = parameters[volumeIndex];
    // The names confirm that host order matches the index constants before any value is trusted.
    ASSERT_EQ (volume->getName (64), "Volume");
    ASSERT_EQ (parameters[panIndex]->getName (64), "Pan");
    ASSERT_EQ (parameters[midiLearnIndex]->getName (64), "Midi Learn");

    // Learn on, then Volume touched: the midimap check below expects Volume as the parameter the
    // next controller binds to.
    parameters[midiLearnIndex]->setValueNotifyingHost (1.0f);
    volume->setValueNotifyingHost (0.3f);

    juce::AudioBuffer<float> input (2, 2048);
    input.clear();
    juce::MidiBuffer midi;
    // Controller 7, value 64, on channel 3 at sample 700, inside the third 256-sample block; the
    // expected Volume is 64/127 ≈ 0.504.
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, 64), 700);

    session->process (input, nullptr, 48000.0, { 256 }, 0, true, &midi);

    const auto document = pluginDocument (GetParam(), *session);
    ASSERT_NE (document, nullptr);
    const auto* program = document->getFirstChildElement();
    ASSERT_NE (program, nullptr);

    EXPECT_NEAR (program->getDoubleAttribute ("volume"), 64.0 / 127.0, 1.0e-6);
    // Pan keeps its value of 0.5 because no controller was learnt for it.
    EXPECT_NEAR (program->getDoubleAttribute ("pan"), 0.5, 1.0e-6) << "only the learnt parameter moves";

    const auto* map = program->getChildByName ("midimap");
    ASSERT_NE (map, nullptr);
    // Exactly one mapping: learning stored Volume once and nothing else.
    ASSERT_EQ (map->getNumChildElements(), 1);
    EXPECT_EQ (map->getChildElement (0)->getStringAttribute ("param"), "volume");
    EXPECT_EQ (map->getChildElement (0)->getIntAttribute ("controllernumber", -1), 7);
}

// A learnt controller moves its parameter during playback: the module tells the host, whose parameter
// then holds the value. Offline, the change is made on the audio thread itself; in real time, on the
// message thread. A VST3 component reports an audio-thread change among the process call's output
// parameter changes, which the framework's VST3 host hands to the plug-in's controller and never to
// its own parameter list: that report is checked on the component directly (below).
TEST_P (MidiLearnTest, AControllerMovingTheLearntParameterDuringPlaybackReachesTheHost)
{
    for (const bool offline : { true, false })
    {
        // Only real time is tried for VST3; its offline report is checked by the component test
        // instead.
        if (offline && std::string (GetParam().format) == "VST3")
            continue;

        SCOPED_TRACE (offline ? "offline" : "real time");
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);
        auto& volume = *session->getInstance().getParameters()[volumeIndex];
        auto& learn = *session->getInstance().getParameters()[midiLearnIndex];

        learn.setValueNotifyingHost (1.0f);
        volume.setValueNotifyingHost (0.3f);
        juce::AudioBuffer<float> silence (2, 1024);
        silence.clear();
        juce::MidiBuffer learnt;
        learnt.addEvent (juce::MidiMessage::controllerEvent (1, 7, 10), 100);
        session->process (silence, nullptr, 48000.0, { 256 }, 0, offline, &learnt);
        // Learn is switched off after binding, so the controllers below only move Volume.
        learn.setValueNotifyingHost (0.0f);

        // Each value must reach Volume as value/127: 100 gives about 0.787, 40 about 0.315, 127
        // exactly 1.
        for (const int value : { 100, 40, 127 })
        {
            SCOPED_TRACE (testing::Message() << "controller value " << value);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, value), 10);
            session->process (silence, nullptr, 48000.0, { 256 }, 0, offline, &midi);

            const float expected = (float) value / 127.0f;
            // In real time the change arrives on the message thread, so the dispatch loop is
            // pumped up to 20 times for 25 ms each, about half a second at most, until Volume
            // matches.
            for (int wait = 0; wait < 20 && std::abs (volume.getValue() - expected) > 1.0e-6f; ++wait)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
            EXPECT_NEAR (volume.getValue(), expected, 1.0e-6f);
        }
    }
}

TEST (MidiLearnVst3Test, OfflineProcessReportsTheLearntParameterAmongItsOutputChangesInTheBlockThatMovedIt)
{
    using namespace Steinberg;
    const auto modules = builtModules();
    // The test relies on the VST3 module coming first in the built list.
    ASSERT_EQ (std::string (modules.front().format), "VST3");
    auto session = loadModule (modules.front());
    ASSERT_NE (session, nullptr);
    Vst3Component vst3 (session->getInstance());
    ASSERT_TRUE (vst3.isValid());
    auto& component = vst3.get();
    FUnknownPtr<Vst::IAudioProcessor> processor (&component);
    ASSERT_TRUE (processor);

    const auto& parameters = session->getInstance().getParameters();
    // Finds a VST3 parameter ID by display name; an absent name fails the test and yields 0.
    const auto idNamed = [&parameters] (const juce::String& name) -> Vst::ParamID {
        for (auto* p : parameters)
            if (p->getName (64) == name)
                return (Vst::ParamID) dynamic_cast<juce::HostedAudioProcessorParameter&> (*p).getParameterID().getLargeIntValue();
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    };
    const auto volume = idNamed ("Volume"), learn = idNamed ("Midi Learn"), controller = idNamed ("MIDI CC 0|7");

    ASSERT_EQ (component.activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultOk);
    ASSERT_EQ (component.activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
    // Offline, 32-bit samples, at most 256 frames per block at 48 kHz.
    Vst::ProcessSetup setup { Vst::kOffline, Vst::kSample32, 256, 48000.0 };
    ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
    ASSERT_EQ (component.setActive (true), kResultOk);
    ASSERT_EQ (processor->setProcessing (true), kResultOk);

    Vst3StereoBuses buses (1, 256);
    Vst3ParameterChanges in, out;
    // Out is cleared before each call so only that block's reports are read, and in is cleared
    // after so each change is sent exactly once.
    const auto processBlock = [&] {
        auto data = buses.processData (256, Vst::kOffline);
        data.inputParameterChanges = &in;
        data.outputParameterChanges = &out;
        out.clear();
        EXPECT_EQ (processor->process (data), kResultOk);
        in.clear();
    };

    // The same learn sequence as the other test, split over three blocks: learn on with Volume,
    // controller 7 at 10/127 to bind, learn off.
    in.add (learn, 1.0);
    in.add (volume, 0.3);
    processBlock();
    in.add (controller, 10.0 / 127.0);
    processBlock();
    in.add (learn, 0.0);
    processBlock();

    struct Step
    {
        int controllerValue; ///< -1: a block without a controller change
    };
    // Blocks with a controller change alternate with blocks without one, so a report carried over
    // from an earlier block would show up.
    for (const Step step : { Step { 100 }, Step { -1 }, Step { 40 }, Step { -1 }, Step { 127 } })
    {
        SCOPED_TRACE (testing::Message() << "controller " << step.controllerValue);
        if (step.controllerValue >= 0)
            in.add (controller, step.controllerValue / 127.0);
        processBlock();

        if (step.controllerValue >= 0)
            EXPECT_NEAR (out.lastValueOf (volume), step.controllerValue / 127.0, 1.0e-6);
        else
            EXPECT_EQ (out.lastValueOf (volume), -1.0) << "a block that moved nothing reports nothing";
    }

    // Processing stops before deactivation, the reverse of start-up order.
    EXPECT_EQ (processor->setProcessing (false), kResultOk);
    EXPECT_EQ (component.setActive (false), kResultOk);
}

INSTANTIATE_TEST_SUITE_P (Modules, MidiLearnTest, ::testing::ValuesIn (builtModules()), moduleName);
} // namespace
