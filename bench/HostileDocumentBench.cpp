// Hostile documents of up to 16 MiB (tests/HostileDocuments.h) through every path that reads one:
// how long each takes to be read or refused. Each must stay within 1 s. The default preset is
// read while an instance is created, so that row times the whole creation.
//
//   VyrEqBench --benchmark_filter=HostileDocument

#include "../tests/HostileDocuments.h"
#include "../tests/StateBlocks.h"
#include "../tests/UniqueTemporaryFolder.h"
#include "core/SettingsFileText.h"
#include "core/VyrCore.h"
#include "core/VyrProperties.h"
#include "presets/VyrPresetListBox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace
{
/** A scratch home for the run, removed at exit. */
class HostileDocumentScratch
{
public:
    // The function-local static is built on the first call, so HOME is redirected once before any
    // path writes a file. It is destroyed at exit, which removes the folder.
    static HostileDocumentScratch& get()
    {
        static HostileDocumentScratch scratch;
        return scratch;
    }

    ~HostileDocumentScratch() { std::filesystem::remove_all (home.getFullPathName().toStdString()); }

    // The parent directory is created first so that nested preset folders exist. The text is
    // written as raw bytes, and the file is returned so that a read callback can capture it.
    [[nodiscard]] juce::File write (const juce::File& file, const std::string& text) const
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (text.data(), text.size());
        return file;
    }

    const juce::File home { makeUniqueTemporaryFolder ("vyreq-bench-hostile") };
    // The constructor points HOME at this folder, so these files lie under the redirected home.
    const juce::File presets { home.getChildFile (".mavo/VYR-EQ/presets/Mine") };
    const juce::File settings { home.getChildFile (".mavo/VYR-EQ.xml") };

private:
    // This is private, so only get() makes the scratch; setenv's last argument overwrites any
    // existing HOME.
    HostileDocumentScratch() { ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1); }
};

/** Prepares a document for one path and returns what a read of it runs. */
using Path = std::function<std::function<void()> (HostileDocumentScratch&, const std::string& text)>;

// Preparation happens once, before the timed loop, so only the returned read callback is measured.
// The label gives the size to two decimals, so a document of 16777216 bytes reads "16.00 MiB,
// refused".
void readOrRefuse (benchmark::State& state, const Path& path, const HostileDocument& document)
{
    // Here rather than in the scratch: what an instance leaves to be deleted at shutdown must go
    // before the program's statics do.
    const juce::ScopedJuceInitialiser_GUI gui;
    auto& scratch = HostileDocumentScratch::get();
    const auto text = document.text();
    const auto read = path (scratch, text);

    for (auto _ : state)
        read();

    state.SetLabel (juce::String ((double) text.size() / (1024.0 * 1024.0), 2).toStdString() + " MiB, "
                    + (document.refused ? "refused" : "read"));
}

// Each row names a path, the root that selects its documents from hostileDocumentTable, and the
// preparation for it.
const struct
{
    const char* name;
    std::string root;
    Path path;
} paths[] {
    { "host state", "vyr", [] (HostileDocumentScratch&, const std::string& text) -> std::function<void()>
      {
          // The core and the state block are held by shared pointers so that the returned callback
          // stays copyable and keeps them alive. Each iteration sets the state from the same
          // block.
          auto core = std::make_shared<VyrCore>();
          auto block = std::make_shared<juce::MemoryBlock> (documentBlock (juce::String::fromUTF8 (text.data(), (int) text.size())));
          return [core, block] { core->setStateInformation (block->getData(), (int) block->getSize()); };
      } },
    { "preset loaded", "vyr", [] (HostileDocumentScratch& scratch, const std::string& text) -> std::function<void()>
      {
          auto core = std::make_shared<VyrCore>();
          const auto file = scratch.write (scratch.presets.getChildFile ("Hostile.vyreq"), text);
          return [core, file] { benchmark::DoNotOptimize (core->loadPreset (file)); };
      } },
    { "preset in the catalogue", "vyr", [] (HostileDocumentScratch& scratch, const std::string& text) -> std::function<void()>
      {
          const auto file = scratch.write (scratch.presets.getChildFile ("Hostile.vyreq"), text);
          return [file]
          {
              PresetData record;
              record.filePath = file.getFullPathName();
              VyrPresetListBox::loadXmlData (record);
              benchmark::DoNotOptimize (record);
          };
      } },
    { "default preset (a new instance)", "vyr", [] (HostileDocumentScratch& scratch, const std::string& text) -> std::function<void()>
      {
          // Only the file matters here; the callback builds a fresh VyrCore each iteration, so the
          // whole creation is timed.
          [[maybe_unused]] const auto written = scratch.write (scratch.presets.getChildFile ("default.vyreq"), text);
          return [] { VyrCore core; benchmark::DoNotOptimize (core); };
      } },
    { "settings file", "PROPERTIES", [] (HostileDocumentScratch& scratch, const std::string& text) -> std::function<void()>
      {
          const auto file = scratch.write (scratch.home.getChildFile ("VYR-EQ.xml"), text);
          return [file] { benchmark::DoNotOptimize (SettingsFileText::read (file)); };
      } },
    { "pending settings file", "PROPERTIES", [] (HostileDocumentScratch& scratch, const std::string& text) -> std::function<void()>
      {
          scratch.settings.getParentDirectory().createDirectory();
          // A settings file made from empty text sits beside the pending one, while only the
          // pending sibling holds the hostile text and is read.
          scratch.settings.replaceWithText (SettingsFileText::write ({}));
          const auto pending = scratch.write (scratch.settings.getSiblingFile ("VYR-EQ.xml.pending-0123456789ab"), text);
          return [pending] { benchmark::DoNotOptimize (SettingsFileText::read (pending)); };
      } },
};

// This namespace-scope initialiser runs before main and registers one benchmark per path and
// document. Capturing path by reference is fine because paths has static storage, while document
// is copied into the lambda.
[[maybe_unused]] const bool registered = []
{
    for (const auto& path : paths)
        for (const auto& document : hostileDocumentTable (path.root))
            benchmark::RegisterBenchmark ((std::string ("HostileDocument/") + path.name + "/" + document.name).c_str(),
                                          [&path, document] (benchmark::State& state) { readOrRefuse (state, path.path, document); })
                ->Unit (benchmark::kMillisecond)
                ->MinTime (0.2);

    // The value is only there so that the initialiser runs.
    return true;
}();
} // namespace
