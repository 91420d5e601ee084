// Creating an instance on the host's thread while 3,000 pending settings files wait beside the
// settings file (instances that closed while another process held its lock leave one each):
// it must stay within 100 ms.
//
//   VyrEqBench --benchmark_filter=Settings

#include "../tests/UniqueTemporaryFolder.h"
#include "core/SettingsFileText.h"
#include "core/VyrProperties.h"
#include "files/PendingFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace
{
constexpr int pendingFiles = 3000;

/** A scratch home with a settings file and a presets folder, made once per run. */
class SettingsHome
{
public:
    static SettingsHome& get()
    {
        static SettingsHome home;
        return home;
    }

    ~SettingsHome() { std::filesystem::remove_all (home.getFullPathName().toStdString()); }

    /** The pending files, each with the two keys a closing editor changes. */
    void leavePendingFiles() const
    {
        for (int i = 0; i < pendingFiles; ++i)
        {
            juce::StringPairArray values;
            values.set ("scaleWidth", juce::String (0.5 + i * 1.0e-4));
            values.set ("scaleHeight", juce::String (0.5 + i * 1.0e-4));
            PendingFiles::makeName (settingsFile).replaceWithText (SettingsFileText::write (values));
        }
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File home { makeUniqueTemporaryFolder ("vyreq-bench-settings") };
    const juce::File settingsFile { home.getChildFile (".mavo/VYR-EQ.xml") };

private:
    SettingsHome()
    {
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // A sub-folder keeps the factory install out.
        home.getChildFile (".mavo/VYR-EQ/presets/Mine").createDirectory();
        VyrProperties properties;
    }
};
} // namespace

static void Settings_createInstanceWithPendingFiles (benchmark::State& state)
{
    const auto& home = SettingsHome::get();

    for (auto _ : state)
    {
        state.PauseTiming();
        home.leavePendingFiles();
        state.ResumeTiming();

        auto properties = std::make_unique<VyrProperties>();

        state.PauseTiming();
        properties.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (Settings_createInstanceWithPendingFiles)->Unit (benchmark::kMillisecond)->Iterations (5);
