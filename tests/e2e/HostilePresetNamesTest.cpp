// A preset pack unzipped into the presets folder may carry file names that are not UTF-8 (an
// overlong sequence, Latin-1). The modules look for the default preset while they are created:
// they must come up, skip those names and still find the default preset beside them. Run under
// AddressSanitizer in CI, so that a write past a string's buffer fails the test too.

#include "BuiltModules.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
class HostilePresetNamesTest : public testing::TestWithParam<BuiltModule>
{
protected:
    void SetUp() override
    {
        presets.getChildFile ("Pack").createDirectory();

        for (const auto& name : { "\xC0\x80" + std::string (200, 'n') + ".vyreq", std::string ("Pack/Caf\xE9.vyreq") })
            writeRaw (name, "<vyr/>");

        // "volume" 0.25 is -12 dB; the default is 0 dB.
        writeRaw ("Pack/default.vyreq", R"(<?xml version="1.0" encoding="UTF-8"?><vyr version="3"><program volume="0.25"/></vyr>)");
    }

    // Not through the framework: its directory iterator is what these names break.
    void TearDown() override { std::filesystem::remove_all (presets.getFullPathName().toStdString()); }

    void writeRaw (const std::string& relative, const char* text) const
    {
        if (auto* file = std::fopen ((presets.getFullPathName().toStdString() + "/" + relative).c_str(), "w"))
        {
            std::fputs (text, file);
            std::fclose (file);
        }
    }

    /** The presets folder a fresh instance uses: none beside the module, none set by the user. */
    const juce::File presets = juce::File ("~/.mavo/VYR-EQ/presets");
};

TEST_P (HostilePresetNamesTest, ModuleStartsAndLoadsTheDefaultPresetBesideThem)
{
    for (int instance = 0; instance < 2; ++instance)
    {
        SCOPED_TRACE (instance);
        const auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);
        EXPECT_FLOAT_EQ (session->getInstance().getParameters()[1]->getValue(), 0.25f);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostilePresetNamesTest, testing::ValuesIn (builtModules()), moduleName);
} // namespace
