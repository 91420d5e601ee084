/*
 * Tests the MIDI controller map owned by Params. It has one parameter-ID slot per controller
 * number and a learn mode that assigns incoming controllers to a target parameter. The cases cover
 * range checks on controller numbers and IDs, what clear keeps, when learning is allowed to write,
 * and slots and target staying whole while another thread replaces them. Each test gets a fresh
 * processor and Params.
 */
#include "BareProcessor.h"
#include "core/Params.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

namespace
{
struct MapFixture : ::testing::Test
{
    BareProcessor processor;
    Params params { processor };
    // A reference into params, valid for the fixture's lifetime.
    VyrMidiMap& map = params.midiMap;
};

TEST_F (MapFixture, StartsEmptyWithLearnAndLockOff)
{
    for (int c = 0; c < VyrMidiMap::numControllers; ++c)
        EXPECT_TRUE (map.getParameterId (c).isEmpty()) << c;

    EXPECT_FALSE (map.learnEnabled.load());
    EXPECT_FALSE (map.lockEnabled.load());
    EXPECT_TRUE (map.getLearnTarget().isEmpty());
}

// Controller numbers and IDs come from state documents and presets, which may hold anything.
TEST_F (MapFixture, SlotsAreRangeCheckedAndKeepUnknownIdsDrivingNothing)
{
    // Controller 7 holds "pan" as a sentinel that no rejected write may disturb.
    ASSERT_TRUE (map.setParameterId (7, "pan"));

    struct Case
    {
        int controller;
        juce::String id;
        bool accepted;
        juce::String slotAfterwards; ///< of the controller when it is one, else of controller 7
    };

    // Controllers 0 and 127 are the accepted bounds; 128, -1 and the int extremes are refused. An
    // unknown ID is refused yet stored, and an empty ID is accepted and clears the slot.
    const Case cases[] = {
        { 0, "Eq15BandReserve13", true, "Eq15BandReserve13" },
        { 127, "volume", true, "volume" },
        { 128, "volume", false, "pan" },
        { -1, "volume", false, "pan" },
        { INT_MIN, "volume", false, "pan" },
        { INT_MAX, "volume", false, "pan" },
        { 5, "Eq16BandGain", false, "Eq16BandGain" }, // another version's parameter: kept, drives nothing
        { 6, "", true, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.controller) + " " + c.id);
        // Slots 5 and 6 are reset to "phase" on every case, so each result shows only that case's
        // write.
        ASSERT_TRUE (map.setParameterId (5, "phase"));
        ASSERT_TRUE (map.setParameterId (6, "phase"));

        EXPECT_EQ (map.setParameterId (c.controller, c.id), c.accepted);

        const auto slot = VyrMidiMap::isController (c.controller) ? c.controller : 7;
        EXPECT_EQ (map.getParameterId (slot), c.slotAfterwards);
        EXPECT_EQ (map.getParameterId (7), "pan");

        // Reading an out-of-range controller yields an empty ID.
        EXPECT_TRUE (VyrMidiMap::isController (c.controller) || map.getParameterId (c.controller).isEmpty());
        if (VyrMidiMap::isController (c.controller))
        {
            // A slot resolves to noParameter when it is empty or its ID was refused, so a stored
            // unknown ID drives nothing.
            EXPECT_EQ (map.getParameterIndex (slot) == VyrMidiMap::noParameter, c.id.isEmpty() || ! c.accepted);
        }
    }
}

TEST_F (MapFixture, ClearEmptiesEverySlotButKeepsTheLearnState)
{
    for (int c = 0; c < VyrMidiMap::numControllers; ++c)
        ASSERT_TRUE (map.setParameterId (c, c % 2 == 0 ? "volume" : "Eq03BandGain"));

    map.learnEnabled = true;
    map.setLearnTarget ("pan");
    // clear empties only the slots and leaves learnEnabled and the target as they were.
    map.clear();

    for (int c = 0; c < VyrMidiMap::numControllers; ++c)
        EXPECT_TRUE (map.getParameterId (c).isEmpty()) << c;

    EXPECT_TRUE (map.learnEnabled.load());
    EXPECT_EQ (map.getLearnTarget(), "pan");
}

TEST_F (MapFixture, LearnMapsOnlyWhileOnAndWithATarget)
{
    // Learn writes nothing while it is off or has no target.
    map.learn (3);
    EXPECT_TRUE (map.getParameterId (3).isEmpty()) << "learn off";

    map.learnEnabled = true;
    map.learn (3);
    EXPECT_TRUE (map.getParameterId (3).isEmpty()) << "no target yet";

    map.setLearnTarget ("Eq15BandGain");
    map.learn (3);
    map.learn (4);
    // Out-of-range controllers are ignored during learn.
    map.learn (128);
    map.learn (-1);
    EXPECT_EQ (map.getParameterId (3), "Eq15BandGain");
    EXPECT_EQ (map.getParameterId (4), "Eq15BandGain");

    // An unknown target is refused and leaves the target empty.
    map.setLearnTarget ("no such parameter");
    EXPECT_TRUE (map.getLearnTarget().isEmpty());
    map.learn (3);
    EXPECT_EQ (map.getParameterId (3), "Eq15BandGain") << "an unknown target maps nothing";

    map.learnEnabled = false;
    map.setLearnTarget ("volume");
    map.learn (3);
    EXPECT_EQ (map.getParameterId (3), "Eq15BandGain") << "switching learn off freezes the map";
}

// The state reader replaces slots and the listener the target while the audio thread learns and
// reads: every ID read must be one that was written, never torn or freed text.
TEST_F (MapFixture, SlotsAndTargetReplacedWhileReadStayWhole)
{
    const juce::String ids[] = { "volume", "Eq15BandDynamicAutoThreshold" };
    map.learnEnabled = true;
    std::atomic<bool> done { false };

    // The writer cycles through every slot, swaps the target every three iterations and clears the
    // map every 1000.
    std::thread writer ([&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            map.setParameterId (i % VyrMidiMap::numControllers, ids[i % 2]);
            map.setLearnTarget (ids[(i / 3) % 2]);

            if (i % 1000 == 0)
                map.clear();
        }

        done = true;
    });

    auto reads = 0;

    // Reads continue until the writer finishes, and at least 1000 times.
    while (! done.load() || reads < 1000)
    {
        const auto c = reads % VyrMidiMap::numControllers;
        map.learn (c);
        const auto id = map.getParameterId (c);
        const auto target = map.getLearnTarget();
        // Learn and clear also write slots, so an empty ID is allowed alongside the two written
        // IDs.
        ASSERT_TRUE (id.isEmpty() || id == ids[0] || id == ids[1]) << id;
        ASSERT_TRUE (target == ids[0] || target == ids[1] || target.isEmpty()) << target;
        ++reads;
    }

    writer.join();
}
} // namespace
