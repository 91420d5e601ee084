/*
 * Stresses SharedPresetData from two threads. One thread stores two different records in turn
 * while the test thread loads. Every loaded record whose author, soundbank and tags match neither
 * record counts as mixed, which would show a torn read.
 */
#include "presets/SharedPresetData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (SharedPresetData, ReadersSeeWholeRecordsWhileAnotherThreadStores)
{
    PresetData first, second;
    first.author = juce::String::repeatedString ("first author ", 20);
    first.soundbank = "First bank";
    first.tags = { "one", "two" };
    second.author = juce::String::repeatedString ("second author ", 30);
    second.soundbank = "Second bank";
    second.tags = { "three" };

    SharedPresetData shared;
    shared.store (first);
    std::atomic<bool> done { false };

    // A host restoring states on its own thread while the interface reads the current record.
    std::thread host ([&]
    {
        // The 20000 stores alternate between second and first. The last index, 19999, is odd, so
        // the final store is first.
        for (int i = 0; i < 20000; ++i)
            shared.store (i % 2 == 0 ? second : first);

        done = true;
    });

    int mixed = 0, reads = 0;

    // The reads == 0 test forces at least one load, even if the host finishes before the loop
    // begins.
    while (! done || reads == 0)
    {
        const auto record = shared.load();
        const auto isFirst = record.author == first.author && record.soundbank == first.soundbank && record.tags == first.tags;
        const auto isSecond = record.author == second.author && record.soundbank == second.soundbank && record.tags == second.tags;
        mixed += (isFirst || isSecond) ? 0 : 1;
        ++reads;
    }

    host.join();
    EXPECT_EQ (mixed, 0);
    EXPECT_EQ (shared.load().soundbank, "First bank"); // the last store
}
