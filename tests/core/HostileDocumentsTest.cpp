// Hostile documents through every path that reads one: a host state, a preset loaded, a preset the
// browser's catalogue scans, the default preset every new instance loads, the settings file and a
// pending settings file. Each is read or refused whole without a crash, and a refusal changes
// nothing.

#include "core/SettingsFileText.h"
#include "core/VyrCore.h"
#include "core/VyrProperties.h"
#include "presets/VyrPresetListBox.h"

#include "../HostileDocuments.h"
#include "../ScopedTemporaryHome.h"
#include "../StateBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// The settings key both settings paths use to show that a properties object still works after the
// hostile file.
const juce::String scaleKey { "scale" };

/** Every parameter value and the state block: what a refused document must leave as it was. */
struct InstanceState
{
    // Captures every parameter's normalised value and the block getStateInformation writes.
    // operator== compares both, so a refused document that changed anything at all shows up.
    explicit InstanceState (VyrCore& core)
    {
        for (const auto* parameter : core.getParameters())
            parameters.push_back (parameter->getValue());

        core.getStateInformation (block);
    }

    bool operator== (const InstanceState& other) const { return parameters == other.parameters && block == other.block; }

    std::vector<float> parameters;
    juce::MemoryBlock block;
};

void expectSaneInstance (VyrCore& core)
{
    for (const auto* parameter : core.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()) && parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f);

    // A description read from a document must also stay within the preset description cap.
    EXPECT_LE (core.params->presetData.load().description.length(), PresetData::maxDescriptionLength);
}

juce::AudioProcessorParameter& volumeParameter (VyrCore& core)
{
    // Looked up by id. It is used to move volume off its default before a document is read.
    return *core.params->parameterMap["volume"];
}

// Creates the parent folder if needed and writes the text byte for byte. The file is returned so
// callers can pass it straight on.
juce::File writeHostileFile (const juce::File& file, const std::string& text)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithData (text.data(), text.size()));
    return file;
}

struct ReadingPath
{
    const char* name;
    /** The root element its documents have. */
    std::string root;
    // Runs one document through this path. refused says whether the table expects it turned down,
    // and home is a fresh temporary home folder.
    std::function<void (const std::string& text, bool refused, const juce::File& home)> read;
};

// Named, not dumped byte by byte: the dump reads the struct's padding, which valgrind reports.
void PrintTo (const ReadingPath& path, std::ostream* out)
{
    *out << path.name;
}

// Six paths, each with its own way to prove a document was read or refused whole. The preset paths
// share one user preset folder under the temporary home, and the settings paths share one settings
// file.
std::vector<ReadingPath> readingPaths()
{
    const auto presetsFolder = [] (const juce::File& home) { return home.getChildFile (".mavo/VYR-EQ/presets/Mine"); };
    const auto settingsFile = [] (const juce::File& home) { return home.getChildFile (".mavo/VYR-EQ.xml"); };

    return {
        { "host state", "vyr", [] (const std::string& text, bool refused, const juce::File&)
          {
              VyrCore core;
              // Volume is moved to 0.25, off its 0.5 default, so a refusal that quietly restored
              // defaults would fail the comparison below.
              volumeParameter (core).setValueNotifyingHost (0.25f);
              const InstanceState before (core);
              const auto block = documentBlock (juce::String::fromUTF8 (text.data(), (int) text.size()));
              core.setStateInformation (block.getData(), (int) block.getSize());

              if (refused)
              {
                  EXPECT_TRUE (InstanceState (core) == before);
              }

              // Checked for accepted documents too: whatever was read must leave every parameter
              // finite and in 0..1.
              expectSaneInstance (core);
          } },
        { "preset loaded", "vyr", [presetsFolder] (const std::string& text, bool refused, const juce::File& home)
          {
              VyrCore core;
              volumeParameter (core).setValueNotifyingHost (0.25f);
              const InstanceState before (core);
              const auto file = writeHostileFile (presetsFolder (home).getChildFile ("Hostile.vyreq"), text);
              // loadPreset must fail for exactly the documents the table marks refused.
              EXPECT_EQ (core.loadPreset (file).failed(), refused);

              if (refused)
              {
                  EXPECT_TRUE (InstanceState (core) == before);
              }

              expectSaneInstance (core);
          } },
        { "preset in the catalogue", "vyr", [presetsFolder] (const std::string& text, bool refused, const juce::File& home)
          {
              PresetData record;
              record.filePath = writeHostileFile (presetsFolder (home).getChildFile ("Hostile.vyreq"), text).getFullPathName();
              // The catalogue reads only the metadata into the record. A refused file must leave
              // description, tags and author empty.
              VyrPresetListBox::loadXmlData (record);
              EXPECT_LE (record.description.length(), PresetData::maxDescriptionLength);

              if (refused)
              {
                  EXPECT_TRUE (record.description.isEmpty() && record.tags.isEmpty() && record.author.isEmpty());
              }
          } },
        { "default preset", "vyr", [presetsFolder] (const std::string& text, bool refused, const juce::File& home)
          {
              // Written before the core is built, so the constructor finds it.
              writeHostileFile (presetsFolder (home).getChildFile ("default.vyreq"), text);
              VyrCore core;
              // None of them sets a parameter: the defaults whether read or refused.
              EXPECT_EQ (volumeParameter (core).getValue(), volumeParameter (core).getDefaultValue());
              expectSaneInstance (core);
          } },
        { "settings file", "PROPERTIES", [settingsFile] (const std::string& text, bool refused, const juce::File& home)
          {
              const auto file = writeHostileFile (settingsFile (home), text);
              // read must flag the file damaged exactly when the table says refused. Afterwards a
              // new VyrProperties must still store a value and return it.
              EXPECT_EQ (SettingsFileText::read (file).damaged, refused);
              VyrProperties properties;
              properties.setProperty (scaleKey, "1.5");
              EXPECT_EQ (properties.getProperty (scaleKey, {}), "1.5");
          } },
        { "pending settings file", "PROPERTIES", [settingsFile] (const std::string& text, bool refused, const juce::File& home)
          {
              juce::StringPairArray values;
              values.set (scaleKey, "1.25");
              // A valid settings file holding scale 1.25 is written first. The hostile pending
              // sibling must not replace it, so the properties still return 1.25.
              writeHostileFile (settingsFile (home), SettingsFileText::write (values).toStdString());
              const auto pending = writeHostileFile (settingsFile (home).getSiblingFile ("VYR-EQ.xml.pending-0123456789ab"), text);
              EXPECT_EQ (SettingsFileText::read (pending).damaged, refused);
              VyrProperties properties;
              EXPECT_EQ (properties.getProperty (scaleKey, {}), "1.25");
          } },
    };
}

class HostileDocumentsTest : public testing::TestWithParam<ReadingPath> {};

TEST_P (HostileDocumentsTest, AreReadOrRefusedWholeWithoutACrash)
{
    const auto& path = GetParam();

    // Every table document for this path's root element, each in its own temporary home so files
    // from one document never reach the next.
    for (const auto& document : hostileDocumentTable (path.root))
    {
        SCOPED_TRACE (document.name);
        const auto text = document.text();
        // Documents are capped at 16 MiB so that no table entry can make the test itself run out
        // of memory.
        ASSERT_LE (text.size(), (size_t) 16 * 1024 * 1024);
        const ScopedTemporaryHome home;
        path.read (text, document.refused, home.getFolder());
    }
}

// Twice the salvage cap of VALUE entries and no closing tag, so the file counts as damaged. read
// must keep exactly the first maxSalvagedEntries, k0 up to k(cap − 1), and drop the rest.
TEST (HostileDocuments, ADamagedSettingsFileOfManyEntriesGivesItsFirstOnes)
{
    const ScopedTemporaryHome home;
    juce::MemoryOutputStream text;
    text << "<PROPERTIES>";

    for (size_t i = 0; i < 2 * SettingsFileText::maxSalvagedEntries; ++i)
        text << "<VALUE name=\"k" << (int) i << "\" val=\"" << (int) i << "\"/>";

    const auto file = home.getFolder().getChildFile ("cut.xml");
    ASSERT_TRUE (file.replaceWithText (text.toString()));
    const auto contents = SettingsFileText::read (file);
    EXPECT_TRUE (contents.damaged);
    EXPECT_EQ (contents.values.size(), SettingsFileText::maxSalvagedEntries);
    EXPECT_EQ (contents.values.count ("k" + juce::String ((int) SettingsFileText::maxSalvagedEntries - 1)), 1u);
}

INSTANTIATE_TEST_SUITE_P (ReadingPaths, HostileDocumentsTest, testing::ValuesIn (readingPaths()),
                          [] (const testing::TestParamInfo<ReadingPath>& info)
                          {
                              // Test names come from the path names: lowercase letters and spaces
                              // are kept, and spaces become underscores, so "host state" becomes
                              // host_state.
                              return juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz ").replaceCharacter (' ', '_').toStdString();
                          });
} // namespace
