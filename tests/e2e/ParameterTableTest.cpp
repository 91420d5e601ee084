/*
 * Checks that every built module shows hosts the plug-in's parameter table: order, IDs in each
 * format's addressing, names, normalised defaults and default texts. It also checks the texts of
 * chosen automated values and values set by typed text. expectedParameters builds the table from
 * the globals, eight global reserves, the rows appendBandRows makes from a band template, and the
 * processing mode. hostId turns each table ID into a format's form, which the tests compare with
 * what getParameterId reads from the loaded instance.
 */
#include "BandParameterRows.h"
#include "BuiltModules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
struct ExpectedParameter
{
    juce::String id, name;
    float defaultValue; ///< normalised
    juce::String defaultText;
};

float skewed (float plain, float start, float end, float skew)
{
    // This is the position in the range raised to the skew, as in JUCE's NormalisableRange: the
    // start gives 0 and the end gives 1. A skew below 1 lifts values near the start; 1000 Hz sits
    // at 990 / 29990 ≈ 0.033 linearly but about 0.56 here.
    return std::pow ((plain - start) / (end - start), skew);
}

/** The plug-in's 391 parameters as every host must see them, in host order. */
std::vector<ExpectedParameter> expectedParameters()
{
    std::vector<ExpectedParameter> table {
        { "bypass", "On / Off", 0.0f, "0" },
        { "volume", "Volume", 0.5f, "+0.00 dB" },
        { "pan", "Pan", 0.5f, "0 %" },
        { "phase", "Phase", 0.0f, "0" },
        { "middleSideVolumeEnabled", "MS Enabled", 0.0f, "0" },
        { "middleVolume", "Mid Vol", 0.5f, "M +0.00 dB" },
        { "sideVolume", "Side Vol", 0.5f, "S +0.00 dB" },
        { "gainScale", "Gain Scale", 0.5f, "SCALE 100 %" },
        { "showspectrum", "Show Spectrum", 1.0f, "1" },
        { "selectedband", "Selected Band", 0.0f, "0" },
        { "midilearn", "Midi Learn", 0.0f, "0" },
        { "midiclear", "Midi Clear", 0.0f, "0" },
        { "midilock", "Midi Lock", 0.0f, "0" },
        { "midieditselected", "Edit Selected", 0.0f, "0" },
    };

    // These are eight global reserves, "Reserve00" to "Reserve07", so the first band starts at
    // host index 14 + 8 = 22.
    for (int i = 0; i < 8; ++i)
        table.push_back ({ "Reserve0" + juce::String (i), "Reserve 0" + juce::String (i), 0.0f, "0" });

    // One band's rows without a band prefix; the lambda below builds rows with default 0 and text
    // "0" for the IDs and names appendBandRows passes to it.
    const ExpectedParameter band[] = {
        { "BandType", "Type", 0.0f, "0" },
        { "BandQ", "Q", skewed (0.70710677f, 0.025f, 40.0f, 0.18665241f), "0.707" },
        { "BandGain", "Gain", 0.5f, "0.00" },
        { "BandFrequency", "Frequency", skewed (1000.0f, 10.0f, 30000.0f, 0.17236994f), "1000.00" },
        { "BandOctave", "Octave", 0.0f, "12 dB" },
        { "BandMode", "Mode", 0.0f, "STEREO" },
        { "BandOn", "On", 0.0f, "0" },
        { "BandEnabled", "Enabled", 1.0f, "1" },
        { "BandDynamicEnabled", "Dynamic On", 0.0f, "0" },
        { "BandDynamicAutoThreshold", "Auto Threshold", 0.0f, "0" },
        { "BandDynamicSideChain", "Dynamic Side-Chain", 0.0f, "0" },
        { "BandDynamicRange", "Dynamic Range", 0.5f, "0.0dB" },
        { "BandDynamicThreshold", "Threshold", 0.5f, "-50.0dB" },
        { "BandDynamicAttack", "Attack", 0.15811388f, "25.0ms" },
        { "BandDynamicRelease", "Release", 0.30151135f, "100.0ms" },
    };

    appendBandRows (table, band, [] (const juce::String& id, const juce::String& name)
    {
        return ExpectedParameter { id, name, 0.0f, "0" };
    });

    // The processing mode follows all band rows and is last in host order.
    table.push_back ({ "processing", "Processing", 0.0f, "Zero latency" });
    return table;
}

bool isVst2 (const BuiltModule& module) { return juce::String (module.format) == "VST2"; }
bool isVst3 (const BuiltModule& module) { return juce::String (module.format) == "VST3"; }
/** LV2 has no call for a value's text: hosts show the number, or a stepped parameter's scale point. */
bool isLv2 (const BuiltModule& module) { return juce::String (module.format) == "LV2"; }

/** VST2 hosts know a parameter by its index; LV2 hosts by a URI ending in the ID; VST3 and CLAP
    hosts by a number derived from the ID string (its hash with the sign bit cleared, which some
    hosts can't take). */
juce::String hostId (const BuiltModule& module, const juce::String& id, int index)
{
    if (isVst2 (module))
        return juce::String (index);

    if (isLv2 (module))
        return id;

    // The hash is taken as unsigned and masked to 31 bits; for example, a hash of -5 becomes
    // 0xFFFFFFFB & 0x7FFFFFFF = 2147483643.
    return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
}

class ParameterTableTest : public testing::TestWithParam<BuiltModule> {};

TEST_P (ParameterTableTest, HostSeesTheParametersInOrderWithTheirIdsNamesDefaultsAndTexts)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    const auto expected = expectedParameters();
    const auto& parameters = session->getInstance().getParameters();

    if (isVst3 (GetParam()))
    {
        // The VST3 wrapper appends its bypass parameter, then one non-automatable parameter per MIDI
        // controller and channel: VST3 delivers controllers to a plug-in only through parameters.
        constexpr int numControllerParameters = 16 * 130;
        // The plug-in's own parameters come first, then the wrapper's bypass at index
        // numPluginParameters, then 16 × 130 = 2080 controller parameters.
        ASSERT_EQ (parameters.size(), numPluginParameters + 1 + numControllerParameters);
        EXPECT_EQ (parameters[numPluginParameters], session->getInstance().getBypassParameter());

        for (int i = numPluginParameters + 1; i < parameters.size(); ++i)
        {
            EXPECT_TRUE (parameters[i]->getName (128).startsWith ("MIDI CC ")) << i;
            EXPECT_FALSE (parameters[i]->isAutomatable()) << i;
        }
    }
    else
    {
        ASSERT_EQ (parameters.size(), numPluginParameters);
    }

    // Only the plug-in's own rows are compared here; the wrapper's extra VST3 parameters were
    // checked above.
    for (int i = 0; i < (int) expected.size(); ++i)
    {
        const auto& e = expected[(size_t) i];
        SCOPED_TRACE (testing::Message() << "index " << i << " " << e.id);
        const auto& p = *parameters[i];

        EXPECT_EQ (vyrhost::getParameterId (p), hostId (GetParam(), e.id, i));
        EXPECT_EQ (p.getName (128), e.name);
        // VST2 has no default-value query; there the fresh instance's values show the defaults.
        if (! isVst2 (GetParam()))
        {
            EXPECT_NEAR (p.getDefaultValue(), e.defaultValue, 1.0e-5f);
        }

        // A fresh instance holds its defaults, so the current value must equal the default; for
        // VST2 this is the only default check.
        EXPECT_NEAR (p.getValue(), e.defaultValue, 1.0e-5f);

        // On LV2, only stepped parameters have a text to compare.
        if (! isLv2 (GetParam()) || p.isDiscrete())
        {
            EXPECT_EQ (p.getCurrentValueAsText(), e.defaultText);
        }
    }
}

struct TextCase
{
    const char* id;
    float normalised;
    const char* text;
};

TEST_P (ParameterTableTest, HostShowsAutomatedValuesAsTheirTexts)
{
    if (isLv2 (GetParam()))
        GTEST_SKIP() << "LV2 has no call for a value's text";

    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    const TextCase cases[] = {
        { "volume", 1.0f, "+12.04 dB" },
        { "volume", 0.0f, "-INF dB" },
        { "pan", 0.25f, "-50 %" },
        { "Eq03BandOctave", 1.0f, "96 dB" },
        { "Eq03BandMode", 0.75f, "MID" },
        { "Eq15BandGain", 1.0f, "36.00" },
        { "Eq15BandFrequency", 1.0f, "30000" },
    };

    const auto expected = expectedParameters();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // This is the case's index in the table, which hostId uses only for VST2. An ID missing
        // from the table would give the table's size.
        const auto index = (int) std::distance (expected.begin(),
                                                std::find_if (expected.begin(), expected.end(), [&] (const auto& e) { return e.id == c.id; }));
        const auto id = hostId (GetParam(), c.id, index);

        ASSERT_TRUE (session->setParameter (id, c.normalised));
        EXPECT_EQ (session->findParameter (id)->getCurrentValueAsText(), c.text);
    }
}

TEST_P (ParameterTableTest, HostTextEntryReachesTheParameterAndBadTextFallsBack)
{
    // VST2 and LV2 have no text-to-value call a host could forward to the plug-in.
    if (isVst2 (GetParam()) || isLv2 (GetParam()))
        GTEST_SKIP();

    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    // The index matters only to VST2, which this test skips. Band 0 starts at host index 22, so 22
    // + 12 is its threshold row and 22 + 4 its slope row.
    const auto volumeId = hostId (GetParam(), "volume", 1);
    const auto thresholdId = hostId (GetParam(), "Eq00BandDynamicThreshold", 22 + 12);
    const auto slopeId = hostId (GetParam(), "Eq00BandOctave", 22 + 4);

    ASSERT_TRUE (session->setParameterText (volumeId, "-INF dB"));
    EXPECT_EQ (session->findParameter (volumeId)->getCurrentValueAsText(), "-INF dB");
    // Unparseable text is still accepted by the call, and the volume then reads its default text.
    ASSERT_TRUE (session->setParameterText (volumeId, "abc"));
    EXPECT_EQ (session->findParameter (volumeId)->getCurrentValueAsText(), "+0.00 dB");

    ASSERT_TRUE (session->setParameterText (thresholdId, "abc"));
    // After bad text the threshold reads "0.0dB", not its default "-50.0dB".
    EXPECT_EQ (session->findParameter (thresholdId)->getCurrentValueAsText(), "0.0dB");

    ASSERT_TRUE (session->setParameterText (slopeId, "24 dB"));
    EXPECT_EQ (session->findParameter (slopeId)->getCurrentValueAsText(), "24 dB");
}

INSTANTIATE_TEST_SUITE_P (Modules, ParameterTableTest, testing::ValuesIn (builtModules()), moduleName);
} // namespace
