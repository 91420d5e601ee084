// "favorite.txt" with 300,000 stars: how long a reading (each browser scan, each star click) and
// a write merging a pending file of 300,000 changes take on the message thread. Each must stay
// within 300 ms.
//
//   VyrEqBench --benchmark_filter=Favourites

#include "../tests/UniqueTemporaryFolder.h"
#include "presets/FavouritesFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
constexpr int stars = 300000;

juce::String starLine (int i)
{
    return "/Bank " + juce::String (i / 1000) + "/Tag " + juce::String ((i / 100) % 10) + "/P " + juce::String (i) + ".vyreq";
}

/** A scratch presets folder with the favourites file, and, when asked, a pending file of 300,000
    changes, as a closing catalogue leaves it. */
class StarredFolder
{
public:
    explicit StarredFolder (bool withPendingChanges)
    {
        juce::StringArray lines, changes;

        for (int i = 0; i < stars; ++i)
        {
            lines.add (starLine (i));
            // Every other star taken off, as many new ones set: a pending file within the cap.
            changes.add (i % 2 == 0 ? "-" + starLine (i) : "+" + starLine (i).replace (".vyreq", " new.vyreq"));
            changes.add (".");
        }

        starsText = lines.joinIntoString ("\r\n");
        pendingText = changes.joinIntoString ("\r\n");
        jassert ((size_t) pendingText.getNumBytesAsUTF8() <= FavouritesFile::maxFileBytes);
        restore (withPendingChanges);
    }

    ~StarredFolder() { std::filesystem::remove_all (root.getFullPathName().toStdString()); }

    void restore (bool withPendingChanges) const
    {
        root.getChildFile ("favorite.txt").replaceWithText (starsText, false, false, nullptr);

        if (withPendingChanges)
            root.getChildFile ("favorite.txt.pending-00000000000000000001.1").replaceWithText (pendingText, false, false, nullptr);
    }

    const juce::File root { makeUniqueTemporaryFolder ("vyreq-bench-favourites") };

private:
    juce::String starsText, pendingText;
};
} // namespace

// A reading of the file alone (argument 0) and with a pending file of as many changes (argument 1).
static void Favourites_read (benchmark::State& state)
{
    const StarredFolder folder (state.range (0) != 0);
    const FavouritesFile favourites (folder.root, "favorite.txt");

    for (auto _ : state)
    {
        const auto reading = favourites.read();
        benchmark::DoNotOptimize (reading.problem.wasOk());
    }
}
BENCHMARK (Favourites_read)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (5);

static void Favourites_starClickMergingPendingChanges (benchmark::State& state)
{
    const StarredFolder folder (true);
    PresetData record;
    record.filePath = folder.root.getChildFile ("Clicked.vyreq").getFullPathName();

    for (auto _ : state)
    {
        state.PauseTiming();
        folder.restore (true);
        FavouritesFile favourites (folder.root, "favorite.txt");
        state.ResumeTiming();

        favourites.setStar (record, true);
        benchmark::DoNotOptimize (favourites.writePendingChanges (0).wasOk());
    }
}
BENCHMARK (Favourites_starClickMergingPendingChanges)->Unit (benchmark::kMillisecond)->Iterations (5);
