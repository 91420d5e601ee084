// A library of 100,000 presets (100 soundbanks of 10 tag folders of 100 presets, the factory
// layout) in a scratch home: how long the thread that waits for it is held by creating an
// instance, one arrow step, opening the presets menu and opening the browser. Each must stay
// within 100 ms. The walk itself and the browser's scan run on threads of their own; they are
// timed too, for reference.
//
//   VyrEqBench --benchmark_filter=PresetLibrary

#include "../tests/UniqueTemporaryFolder.h"
#include "core/VyrCore.h"
#include "editor/IColourChanged.h"
#include "presets/ChangePresetUtil.h"
#include "files/PresetLibrary.h"
#include "presets/VyrPresetBrowserComponent.h"
#include "presets/VyrPresetPopupMenu.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{
constexpr int soundbanks = 100, tagsPerBank = 10, presetsPerTag = 100;

/** The scratch home with the library, made once per run and removed at exit. */
class LargeLibrary
{
public:
    static LargeLibrary& get()
    {
        static LargeLibrary library;
        return library;
    }

    ~LargeLibrary() { std::filesystem::remove_all (home.getFullPathName().toStdString()); }

    [[nodiscard]] juce::String directory() const { return presets.getFullPathName() + "/"; }
    [[nodiscard]] juce::File preset (int bank, int tag, int preset) const
    {
        return presets.getChildFile ("Bank " + juce::String (bank) + "/Tag " + juce::String (tag) + "/P " + juce::String (preset) + ".vyreq");
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File home { makeUniqueTemporaryFolder ("vyreq-bench-home") };
    const juce::File presets { home.getChildFile ("presets") };

private:
    LargeLibrary()
    {
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        const auto text = std::string (R"(<?xml version="1.0" encoding="UTF-8"?><vyr version="3"><program volume="0.5"/></vyr>)");

        for (int bank = 1; bank <= soundbanks; ++bank)
        {
            for (int tag = 1; tag <= tagsPerBank; ++tag)
            {
                preset (bank, tag, 1).getParentDirectory().createDirectory();

                for (int p = 1; p <= presetsPerTag; ++p)
                    if (auto* file = std::fopen (preset (bank, tag, p).getFullPathName().toRawUTF8(), "w"))
                    {
                        std::fputs (text.c_str(), file);
                        std::fclose (file);
                    }
            }
        }

        // Every instance below uses this library as its presets directory.
        VyrProperties properties;
        properties.setProperty (properties.specialPresetsDirectoryKey, presets.getFullPathName());
    }
};

class IgnoringColourTarget : public IColourChanged
{
public:
    void updateColours (juce::Array<juce::Colour>, bool) override {}
};

/** The library listed by this process, as an open editor keeps it. */
std::shared_ptr<PresetLibrary> listedLibrary()
{
    auto library = PresetLibrary::forFolder (LargeLibrary::get().presets, presetFileNameExtension);
    [[maybe_unused]] const auto listing = library->getNewListing (nullptr);
    return library;
}
} // namespace

// Creating an instance on the host's thread: no default preset anywhere, so the search goes as far
// as it ever does.
static void PresetLibrary_createInstance (benchmark::State& state)
{
    LargeLibrary::get();

    for (auto _ : state)
    {
        VyrCore core;
        benchmark::DoNotOptimize (core.getProgramFullPath());
    }
}
BENCHMARK (PresetLibrary_createInstance)->Unit (benchmark::kMillisecond)->Iterations (10);

// The same with a default preset saved deep in the library: it is remembered where it was saved.
static void PresetLibrary_createInstanceWithSavedDefault (benchmark::State& state)
{
    const auto saved = LargeLibrary::get().presets.getChildFile ("Bank 100/Tag 10/Mine/Start/default.vyreq");
    saved.getParentDirectory().createDirectory();
    {
        VyrCore core;
        core.savePreset (saved);
    }

    for (auto _ : state)
    {
        VyrCore core;
        benchmark::DoNotOptimize (core.getProgramFullPath());
    }

    saved.getParentDirectory().getParentDirectory().deleteRecursively();
    VyrProperties properties;
    properties.setProperty (properties.defaultPresetPathKey, {});
}
BENCHMARK (PresetLibrary_createInstanceWithSavedDefault)->Unit (benchmark::kMillisecond)->Iterations (10);

// The part of creating an instance that looks for a default preset, alone.
static void PresetLibrary_defaultPresetSearch (benchmark::State& state)
{
    const auto& library = LargeLibrary::get();

    for (auto _ : state)
        benchmark::DoNotOptimize (PresetLibrary::findNearestPreset (library.presets, "default.vyreq", presetFileNameExtension));
}
BENCHMARK (PresetLibrary_defaultPresetSearch)->Unit (benchmark::kMillisecond)->Iterations (10);

// One press of the strip's arrow in an open editor: find the current preset in the listing and load
// its neighbour.
static void PresetLibrary_arrowStep (benchmark::State& state)
{
    const auto library = listedLibrary();
    VyrCore core;
    core.loadPreset (LargeLibrary::get().preset (50, 5, 50));

    for (auto _ : state)
        benchmark::DoNotOptimize (ChangePresetUtil::nextPreset (core, true, 1));
}
BENCHMARK (PresetLibrary_arrowStep)->Unit (benchmark::kMillisecond)->Iterations (50);

// Building the presets and options menu with every preset (the folder counter stops listing after
// 1,001 folders, as always).
static void PresetLibrary_openMenu (benchmark::State& state)
{
    const auto library = listedLibrary();
    VyrCore core;
    juce::Component panel, editor;
    IgnoringColourTarget colourTarget;
    VyrPresetPopupMenu menu (core, panel, colourTarget, editor);

    for (auto _ : state)
    {
        auto built = menu.getPopupMenu();
        benchmark::DoNotOptimize (built.getNumItems());

        // Released when the menu closes, not while it opens.
        state.PauseTiming();
        built = {};
        state.ResumeTiming();
    }
}
BENCHMARK (PresetLibrary_openMenu)->Unit (benchmark::kMillisecond)->Iterations (10);

/** A processor with the library listed, and browsers over it in an editor-sized parent. */
struct BrowserBench
{
    [[nodiscard]] std::unique_ptr<VyrPresetBrowserComponent> makeBrowser()
    {
        return std::make_unique<VyrPresetBrowserComponent> (parent, core, *core.properties, LargeLibrary::get().directory());
    }

    const std::shared_ptr<PresetLibrary> library = listedLibrary();
    VyrCore core;
    juce::Component parent;
};

// The browser's first opening on the message thread: it starts the scan and returns.
static void PresetLibrary_openBrowser (benchmark::State& state)
{
    BrowserBench bench;
    bench.parent.setSize (1600, 900);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto browser = bench.makeBrowser();
        state.ResumeTiming();

        browser->showInParent();

        state.PauseTiming();
        browser.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (PresetLibrary_openBrowser)->Unit (benchmark::kMillisecond)->Iterations (5);

// Taking over the finished scan of 100,000 presets on the message thread: records, chips, table.
static void PresetLibrary_takeOverBrowserScan (benchmark::State& state)
{
    BrowserBench bench;
    bench.parent.setSize (1600, 900);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto browser = bench.makeBrowser();
        browser->showInParent();

        while (browser->presetListBox->isScanRunning())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        state.ResumeTiming();

        browser->presetListBox->handleUpdateNowIfNeeded();
        browser->timerCallback();

        state.PauseTiming();
        state.counters["presets"] = (double) browser->presetListBox->allPresets.size();
        browser.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (PresetLibrary_takeOverBrowserScan)->Unit (benchmark::kMillisecond)->Iterations (3);

// For reference, off the waiting threads: one walk of the library on the library's own thread, and
// the browser's whole scan (walk, then reading every file) on the scan thread.
static void PresetLibrary_backgroundWalk (benchmark::State& state)
{
    const auto library = listedLibrary();

    for (auto _ : state)
        benchmark::DoNotOptimize (library->getNewListing (nullptr));
}
BENCHMARK (PresetLibrary_backgroundWalk)->Unit (benchmark::kMillisecond)->Iterations (3);

static void PresetLibrary_backgroundBrowserScan (benchmark::State& state)
{
    const auto library = listedLibrary();
    VyrPresetListBox list (1.0f, LargeLibrary::get().directory());

    for (auto _ : state)
    {
        list.loadLibrary (library);

        while (list.isScanRunning())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}
BENCHMARK (PresetLibrary_backgroundBrowserScan)->Unit (benchmark::kMillisecond)->Iterations (2);

