#include "../ScopedTemporaryHome.h"
#include "../AllocationCounting.h"
#include "core/EqSetting.h"
#include "core/VyrCore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int blockSize = 64;

juce::MidiMessage controlChange (int channel, int controller, int value)
{
    return juce::MidiMessage::controllerEvent (channel, controller, value);
}

/** A processor prepared for stereo blocks of 64 samples, driven as a host drives it. */
struct MidiFixture : ::testing::Test
{
    ScopedTemporaryHome home;
    VyrCore core;
    VyrMidiMap& map = core.params->midiMap;
    juce::AudioBuffer<float> buffer { 2, blockSize };

    MidiFixture()
    {
        core.setPlayConfigDetails (2, 2, 48000.0, blockSize);
        core.prepareToPlay (48000.0, blockSize);
    }

    ~MidiFixture() override { core.releaseResources(); }

    void process (juce::MidiBuffer midi, bool offline, int numSamples = blockSize)
    {
        core.setNonRealtime (offline);
        buffer.setSize (2, numSamples, false, false, true);
        buffer.clear();
        core.processBlock (buffer, midi);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = core.params->getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    /** As the editor or the host sets a parameter. */
    void set (const juce::String& id, float normalised) { parameter (id).setValueNotifyingHost (normalised); }
    float value (const juce::String& id) { return parameter (id).getValue(); }

    std::map<juce::String, float> allValues()
    {
        std::map<juce::String, float> values;

        for (auto* p : core.getParameters())
            if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[withId->getParameterID()] = withId->getValue();

        return values;
    }

    /** Every parameter other than the listed ones still has the value it had in before. */
    void expectUnchangedExcept (const std::map<juce::String, float>& before, const juce::StringArray& except)
    {
        for (const auto& [id, v] : allValues())
            EXPECT_TRUE (except.contains (id) || v == before.at (id)) << id << ": " << v << " was " << before.at (id);
    }
};

struct OfflineOrRealtime : MidiFixture, ::testing::WithParamInterface<bool>
{
    bool offline() const { return GetParam(); }

    /** Applies queued changes as the 20 ms timer would; offline they are applied already. */
    void settle()
    {
        if (! offline())
            core.midiProcessor->timerCallback();
    }
};

TEST_P (OfflineOrRealtime, LearnThenControllerMovesExactlyTheLearntParameter)
{
    set ("midilearn", 1.0f);
    set ("volume", 0.3f);
    const auto before = allValues();

    juce::MidiBuffer midi;
    midi.addEvent (controlChange (10, 7, 64), 10);
    process (midi, offline());

    EXPECT_EQ (map.getParameterId (7), "volume");

    EXPECT_FLOAT_EQ (value ("volume"), offline() ? 0.50393701f : 0.3f) << "realtime: applied by the timer, not before";

    settle();
    EXPECT_FLOAT_EQ (value ("volume"), 0.50393701f);
    expectUnchangedExcept (before, { "volume" });

    // Learn off freezes the map: an unmapped controller stays unmapped, a mapped one still drives.
    set ("midilearn", 0.0f);
    set ("pan", 0.2f);
    midi.clear();
    midi.addEvent (controlChange (1, 8, 100), 0);
    midi.addEvent (controlChange (1, 7, 127), blockSize - 1);
    process (midi, offline());
    settle();

    EXPECT_TRUE (map.getParameterId (8).isEmpty());
    EXPECT_EQ (map.getParameterId (7), "volume");
    EXPECT_FLOAT_EQ (value ("volume"), 1.0f);
    EXPECT_FLOAT_EQ (value ("pan"), 0.2f);
}

// Notes, program changes, pitch bend, pressure, SysEx, truncated controller messages and events
// beyond the block's last sample: none is acted on, not even while learning.
TEST_P (OfflineOrRealtime, MessagesOtherThanControlChangesInTheBlockChangeNothing)
{
    set ("midilearn", 1.0f);
    set ("pan", 0.25f);
    ASSERT_TRUE (map.setParameterId (1, "volume"));
    const auto before = allValues();

    const juce::uint8 sysEx[] = { 0x01, 0x07, 0x40, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01, 0x02 };
    const juce::uint8 truncatedControlChange[] = { 0xb0, 0x01 };

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 1);
    midi.addEvent (juce::MidiMessage::programChange (10, 7), 2);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0x3fff), 3);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 127), 4);
    midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 127), 5);
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysEx, (int) sizeof (sysEx)), 6);
    midi.addEvent (truncatedControlChange, (int) sizeof (truncatedControlChange), 7);
    midi.addEvent (controlChange (1, 1, 127), blockSize);
    midi.addEvent (controlChange (1, 2, 127), blockSize + 100);
    process (midi, offline());
    settle();

    expectUnchangedExcept (before, {});
    EXPECT_EQ (map.getParameterId (1), "volume");

    for (int c = 0; c < VyrMidiMap::numControllers; ++c)
        EXPECT_TRUE (c == 1 || map.getParameterId (c).isEmpty()) << c;

    // The event beyond the block was not carried over either.
    process ({}, offline());
    settle();
    expectUnchangedExcept (before, {});
}

TEST_P (OfflineOrRealtime, ControllersMappedToBandParametersActOnTheSelectedBandWhenEditSelected)
{
    struct Case
    {
        const char* mappedTo;
        int selectedBandType;
        const char* moves;
    };

    const Case cases[] = {
        { "Eq03BandFrequency", EqSetting::Bell, "Eq12BandFrequency" },
        { "Eq03BandGain", EqSetting::Bell, "Eq12BandGain" },
        { "Eq03BandGain", EqSetting::HighPass, "Eq12BandOctave" },
        { "Eq03BandGain", EqSetting::LowPass, "Eq12BandOctave" },
        { "Eq03BandGain", EqSetting::BandPass, "Eq12BandOctave" },
        { "Eq03BandQ", EqSetting::HighPass, "Eq12BandQ" },
        { "volume", EqSetting::Bell, "volume" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mappedTo) + " with type " + juce::String (c.selectedBandType));
        set ("Eq12BandType", parameter ("Eq12BandType").convertTo0to1 ((float) c.selectedBandType));
        set ("midieditselected", 1.0f);
        core.params->selectedBand = 12;
        ASSERT_TRUE (map.setParameterId (20, c.mappedTo));
        const auto before = allValues();

        juce::MidiBuffer midi;
        midi.addEvent (controlChange (1, 20, 127), 0);
        process (midi, offline());
        settle();

        EXPECT_FLOAT_EQ (value (c.moves), 1.0f);
        expectUnchangedExcept (before, { c.moves });

        set (c.moves, before.at (c.moves));
    }

    // Edit selected off: the mapped parameter itself moves.
    set ("midieditselected", 0.0f);
    ASSERT_TRUE (map.setParameterId (20, "Eq03BandGain"));
    juce::MidiBuffer midi;
    midi.addEvent (controlChange (1, 20, 0), 0);
    process (midi, offline());
    settle();
    EXPECT_FLOAT_EQ (value ("Eq03BandGain"), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Midi, OfflineOrRealtime, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "Offline" : "Realtime"; });

//==============================================================================
TEST_F (MidiFixture, MidiClearEmptiesTheMapOnEachPressAndKeepsTheValueTheHostSet)
{
    struct Listener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override { values.push_back (v); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<float> values;
    } listener;

    auto& clear = parameter ("midiclear");
    clear.addListener (&listener);

    juce::MidiBuffer midi;
    midi.addEvent (controlChange (1, 7, 10), 0);
    midi.addEvent (controlChange (1, 127, 10), 1);
    midi.addEvent (controlChange (1, 0, 10), 2);

    // Every press (a rise past the switch point) clears, not only the first.
    for (int press = 0; press < 3; ++press)
    {
        SCOPED_TRACE ("press " + std::to_string (press + 1));
        set ("midilearn", 1.0f);
        set ("volume", 0.4f);
        process (midi, true);
        ASSERT_EQ (map.getParameterId (127), "volume");
        set ("midilearn", 0.0f);

        listener.values.clear();
        set ("midiclear", 1.0f);

        for (int c = 0; c < VyrMidiMap::numControllers; ++c)
            EXPECT_TRUE (map.getParameterId (c).isEmpty()) << c;

        // The switch stays where the host put it: the host reads back what it set and saves it.
        core.midiProcessor->timerCallback();
        EXPECT_EQ (clear.getValue(), 1.0f);
        EXPECT_EQ (listener.values, (std::vector<float> { 1.0f }));

        // Cleared controllers drive nothing.
        const auto before = allValues();
        process (midi, true);
        expectUnchangedExcept (before, {});

        set ("midiclear", 0.0f);
    }

    clear.removeListener (&listener);
}

TEST_F (MidiFixture, LockKeepsTheMapAcrossAStateLoad)
{
    for (const auto locked : { true, false })
    {
        SCOPED_TRACE (locked ? "locked" : "unlocked");
        set ("midilock", locked ? 1.0f : 0.0f);
        map.clear();
        ASSERT_TRUE (map.setParameterId (7, "volume"));

        juce::MemoryBlock saved;
        core.getStateInformation (saved);

        map.clear();
        ASSERT_TRUE (map.setParameterId (7, "pan"));
        ASSERT_TRUE (map.setParameterId (9, "Eq01BandQ"));

        core.setStateInformation (saved.getData(), (int) saved.getSize());

        EXPECT_EQ (map.lockEnabled.load(), locked);
        EXPECT_EQ (map.getParameterId (7), locked ? "pan" : "volume");

        EXPECT_EQ (map.getParameterId (9), "Eq01BandQ") << "slots the document does not name keep their mapping";
    }
}

// Thousands of controller messages in one realtime block, far more than the queue holds: the audio
// thread neither allocates nor blocks, and once the timer runs every parameter holds the last
// value sent to it.
TEST_F (MidiFixture, AFloodOfControllerMessagesIsHandledWithoutAllocation)
{
    const juce::String ids[] = { "volume", "pan", "middleVolume", "sideVolume", "gainScale",
                                 "Eq00BandGain", "Eq07BandFrequency", "Eq15BandDynamicRange" };
    constexpr int numMessages = 6000;
    constexpr int numIds = (int) std::size (ids);

    for (int i = 0; i < numIds; ++i)
        ASSERT_TRUE (map.setParameterId (i + 1, ids[i]));

    std::map<juce::String, float> lastSent;
    juce::MidiBuffer midi;
    midi.ensureSize ((size_t) numMessages * 16);

    for (int i = 0; i < numMessages; ++i)
    {
        const auto target = i % numIds;
        // Values run down, so a stale change applied late would leave a larger value behind.
        const auto cc = 127 - (i / numIds) % 128;
        midi.addEvent (controlChange (1 + i % 16, target + 1, cc), i * blockSize / numMessages);
        lastSent[ids[target]] = (float) cc / 127.0f;
    }

    core.setNonRealtime (false);
    buffer.clear();
    {
        ScopedAllocationCount allocations;
        core.processBlock (buffer, midi);
        EXPECT_EQ (allocations.count(), 0);
    }

    core.midiProcessor->timerCallback();

    // Band parameters snap to their interval, as any host change does.
    for (const auto& [id, v] : lastSent)
        EXPECT_FLOAT_EQ (value (id), parameter (id).convertTo0to1 (parameter (id).convertFrom0to1 (v))) << id;

    // The queue takes changes again after an overflow.
    midi.clear();
    midi.addEvent (controlChange (1, 1, 127), 0);
    process (midi, false);
    core.midiProcessor->timerCallback();
    EXPECT_FLOAT_EQ (value ("volume"), 1.0f);
}

// A controller moved before a state or preset load must not change the loaded values afterwards:
// the load replaces the changes still queued when it begins, as if they had been applied first.
// Changes sent after the load are applied as usual, whichever thread loaded.
TEST_F (MidiFixture, ALoadSupersedesTheChangesQueuedBeforeIt)
{
    for (const auto onAnotherThread : { false, true })
    {
        SCOPED_TRACE (onAnotherThread ? "restored on another thread" : "restored on the message thread");
        map.clear();
        ASSERT_TRUE (map.setParameterId (1, "volume"));
        ASSERT_TRUE (map.setParameterId (2, "pan"));
        set ("volume", 0.25f);
        set ("pan", 0.5f);
        juce::MemoryBlock saved;
        core.getStateInformation (saved);

        juce::MidiBuffer before;
        before.addEvent (controlChange (1, 1, 127), 0);
        before.addEvent (controlChange (1, 2, 0), 1);
        process (before, false);

        const auto restore = [&] { core.setStateInformation (saved.getData(), (int) saved.getSize()); };
        if (onAnotherThread)
            std::thread (restore).join();
        else
            restore();

        juce::MidiBuffer after;
        after.addEvent (controlChange (1, 2, 127), 0);
        process (after, false);
        core.midiProcessor->timerCallback();

        EXPECT_FLOAT_EQ (value ("volume"), 0.25f) << "a change queued before the load";
        EXPECT_FLOAT_EQ (value ("pan"), 1.0f) << "a change sent after the load";
    }
}

TEST_F (MidiFixture, QueuedChangesWaitForTheTimerAndArriveInOrder)
{
    ASSERT_TRUE (map.setParameterId (1, "volume"));

    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override { values.push_back (juce::roundToInt (v * 127.0f)); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<int> values;
    } recorder;

    parameter ("volume").addListener (&recorder);
    std::vector<int> sent;

    for (int block = 0; block < 5; ++block)
    {
        juce::MidiBuffer midi;

        for (int i = 0; i < 20; ++i)
        {
            const auto cc = (block * 37 + i * 11) % 128;
            midi.addEvent (controlChange (1, 1, cc), i / 2); // pairs share a position: buffer order
            sent.push_back (cc);
        }

        process (midi, false);
    }

    EXPECT_TRUE (recorder.values.empty());
    core.midiProcessor->timerCallback();
    EXPECT_EQ (recorder.values, sent);
    parameter ("volume").removeListener (&recorder);
}
} // namespace

TEST_F (MidiFixture, TheTimerLooksEvery20MsWhileBlocksArriveAndSlowsWhileNoneDo)
{
    auto& timer = *core.midiProcessor;
    EXPECT_EQ (timer.getTimerInterval(), VyrMidiProcessorBase::timerIntervalMs);

    // Nothing can be queued without a block: an idle host is woken less often.
    timer.timerCallback();
    EXPECT_EQ (timer.getTimerInterval(), VyrMidiProcessorBase::idleTimerIntervalMs);

    // A mapped controller in the first block after the pause is applied at the next look, and the
    // looks follow the blocks at the fast pace again.
    ASSERT_TRUE (map.setParameterId (7, "volume"));
    juce::MidiBuffer midi;
    midi.addEvent (controlChange (1, 7, 127), 0);
    process (midi, false);
    timer.timerCallback();
    EXPECT_EQ (value ("volume"), 1.0f);
    EXPECT_EQ (timer.getTimerInterval(), VyrMidiProcessorBase::timerIntervalMs);

    timer.timerCallback();
    EXPECT_EQ (timer.getTimerInterval(), VyrMidiProcessorBase::idleTimerIntervalMs);
}
