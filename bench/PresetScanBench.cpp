// The browser's scan of 4,000 presets that carry 250 attribute names of their own each, as a
// preset pack of another tool may: each document's names must not slow the next one down.
//
//   VyrEqBench --benchmark_filter=PresetScan

#include "../tests/UniqueTemporaryFolder.h"
#include "presets/VyrPresetListBox.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
constexpr int presets = 4000, namesPerPreset = 250;

/** A scratch folder with the presets, made once per run. */
class ForeignPresets
{
public:
    static ForeignPresets& get()
    {
        static ForeignPresets folder;
        return folder;
    }

    ~ForeignPresets() { std::filesystem::remove_all (root.getFullPathName().toStdString()); }

    const juce::File root { makeUniqueTemporaryFolder ("vyreq-bench-scan") };
    juce::Array<juce::File> files;

private:
    ForeignPresets()
    {
        for (int p = 0; p < presets; ++p)
        {
            juce::MemoryOutputStream text;
            text << "<vyr author=\"Ann\" tags=\"pack\"><program";

            for (int n = 0; n < namesPerPreset; ++n)
                text << " x" << p << "_" << n << "=\"1\"";

            text << "/></vyr>";
            files.add (root.getChildFile ("P " + juce::String (p) + ".vyreq"));
            files.getLast().replaceWithText (text.toString());
        }
    }
};
} // namespace

static void PresetScan_distinctAttributeNames (benchmark::State& state)
{
    // Each round's names are new to the process, as a first scan meets them.
    const auto& folder = ForeignPresets::get();

    for (auto _ : state)
    {
        for (const auto& file : folder.files)
        {
            PresetData record;
            record.filePath = file.getFullPathName();
            VyrPresetListBox::loadXmlData (record);
            benchmark::DoNotOptimize (record.author);
        }
    }
}
BENCHMARK (PresetScan_distinctAttributeNames)->Unit (benchmark::kMillisecond)->Iterations (1);
