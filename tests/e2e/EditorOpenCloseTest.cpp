#include "BandParameters.h"
#include "BuiltModules.h"
#include "EditorScreenshot.h"
#include "PluginParameters.h"

#include <atomic>
#include <map>

// Opening the editor, switching its selected band and closing it again is no edit: every parameter
// keeps the value the user or the host gave it, in every format. Needs an X display (runs under
// xvfb-run as its own CTest); skipped without one.
namespace
{
constexpr int selectedBandIndex = 9;
constexpr int settleMs = 400;

/** Exactly equal: the editor writes nothing, so not even a rounding may differ. */
void expectValues (vyrhost::PluginSession& session, const std::vector<float>& expected)
{
    for (int i = 0; i < numPluginParameters; ++i)
    {
        auto& parameter = parameterAt (session, i);
        EXPECT_EQ (parameter.getValue(), expected[(size_t) i])
            << "parameter " << i << " " << parameter.getName (64) << " now reads " << parameter.getCurrentValueAsText();
    }
}

/** Two bands as a user sets them up: a high-pass at 40 Hz and a bell at 250 Hz, +6 dB, whose
    dynamics cut by up to 6 dB (so that no row control reads the same on both bands). Normalised
    values as the host sends them (VST2 parses no text), and the text each must read back as. */
struct BandValue
{
    int band;
    BandParameter which;
    float normalised;
    const char* text;
};

const BandValue twoBands[] = {
    { 0, typeParameter, 4.0f / 7.0f, "4" },
    { 0, frequencyParameter, normalisedFrequency (40.0f), "40.00" },
    { 0, onParameter, 1.0f, "1" },
    { 1, typeParameter, 0.0f, "0" },
    { 1, frequencyParameter, normalisedFrequency (250.0f), "250.00" },
    { 1, gainParameter, 42.0f / 72.0f, "6.00" },
    { 1, onParameter, 1.0f, "1" },
    { 1, dynamicEnabledParameter, 1.0f, "1" },
    { 1, rangeParameter, 30.0f / 72.0f, "-6.0dB" },
};

/** The global controls away from their defaults, by parameter index: volume, pan, phase, mid/side
    on with its two volumes, gain scale, spectrum off. */
const std::pair<int, float> globalsSet[] = {
    { 1, 0.3f }, { 2, 0.7f }, { 3, 1.0f }, { 4, 1.0f }, { 5, 0.4f }, { 6, 0.6f }, { 7, 0.8f }, { 8, 0.0f },
};

/** The two bands' values as their parameters show them. */
void expectTwoBands (vyrhost::PluginSession& session)
{
    for (const auto& value : twoBands)
    {
        auto& parameter = bandParameter (session, value.band, value.which);

        // LV2 hosts get no value texts: the value itself.
        if (session.isLv2())
            EXPECT_NEAR (parameter.getValue(), value.normalised, 1.0e-6f) << "band " << value.band << " " << parameter.getName (64);
        else
            EXPECT_EQ (parameter.getCurrentValueAsText(), value.text) << "band " << value.band << " " << parameter.getName (64);
    }
}

/** "selectedband" is normalised over the 16 bands. */
float selectedBandValue (int band) { return (float) band / 15.0f; }

/** Every change the plug-in reports to the host, by parameter index. */
class ReportedChanges final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ReportedChanges (vyrhost::PluginSession& s) : session (s)
    {
        for (int i = 0; i < numPluginParameters; ++i)
            parameterAt (session, i).addListener (this);
    }

    ~ReportedChanges() override
    {
        for (int i = 0; i < numPluginParameters; ++i)
            parameterAt (session, i).removeListener (this);
    }

    /** Parameter index -> reported values, the host's own sets excluded. */
    std::map<int, std::vector<float>> changes;
    // Changes may arrive on the audio thread too, while the host processes.
    juce::CriticalSection lock;
    std::atomic<bool> hostIsSetting { false };

private:
    vyrhost::PluginSession& session;

    void parameterValueChanged (int index, float value) override
    {
        const juce::ScopedLock scope (lock);

        if (! hostIsSetting)
            changes[index].push_back (value);
    }

    void parameterGestureChanged (int, bool) override {}
};

void expectNoneReported (ReportedChanges& reported, vyrhost::PluginSession& session)
{
    const juce::ScopedLock scope (reported.lock);

    for (const auto& [index, values] : reported.changes)
        ADD_FAILURE() << "the plug-in changed parameter " << index << " " << parameterAt (session, index).getName (64)
                      << " " << values.size() << " time(s), last to " << values.back();
}

/** The default preset file for the life of a test; instances made meanwhile load it. */
class ScopedDefaultPreset
{
public:
    explicit ScopedDefaultPreset (const juce::String& document)
        : file (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                    .getChildFile (".mavo/VYR-EQ/presets/default.vyreq"))
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (document);
    }

    ~ScopedDefaultPreset() { file.deleteFile(); }

private:
    juce::File file;
};

// Band 1 is the one selected ("selectedband" is normalised over the 16 bands).
constexpr auto twoBandPreset = R"(<?xml version="1.0" encoding="UTF-8"?>
<vyr curprogram="0" version="3">
  <program programname="default" selectedband="0.0667">
    <parametriceq visibledecibelrange="18">
      <eq type="4" q="0.707" gain="0" frequency="40" dboctave="1" mode="0" on="1" enabled="1"/>
      <eq type="0" q="1.2" gain="6" frequency="250" dboctave="0" mode="0" on="1" enabled="1" DynamicEnabled="1" DynamicRange="-6"/>
    </parametriceq>
  </program>
</vyr>
)";

class EditorOpenCloseTest : public testing::TestWithParam<BuiltModule>
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display to open the editor on";
    }

    /** A fresh instance that loaded the two-band preset as its default preset. */
    static std::unique_ptr<vyrhost::PluginSession> loadWithTwoBands (const BuiltModule& module)
    {
        const ScopedDefaultPreset preset (twoBandPreset);
        return loadModule (module);
    }

    /** Shows the editor, runs whileShown, closes it; fails the test when it cannot be shown.
        whileProcessing: audio runs on a thread of its own meanwhile, as in a playing DAW. */
    static void openAndClose (vyrhost::PluginSession& session, const std::function<void()>& whileShown = {},
                              bool whileProcessing = false)
    {
        juce::String error;
        EXPECT_TRUE (vyrhost::showEditor (session, settleMs, whileShown, error, whileProcessing)) << error;
        // Whatever the closing left queued (asynchronous updates, output events) arrives too.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
    }

    /** Opens and closes the editor: nothing reported, the two bands and every other value exact. */
    static void expectOpenAndCloseChangeNothing (vyrhost::PluginSession& session, bool whileProcessing = false)
    {
        expectTwoBands (session);
        ASSERT_EQ (parameterAt (session, selectedBandIndex).getCurrentValueAsText(), "1");
        const auto before = parameterValues (session, numPluginParameters);

        {
            ReportedChanges reported (session);
            openAndClose (session, {}, whileProcessing);
            expectNoneReported (reported, session);
        }

        expectTwoBands (session);
        expectValues (session, before);
    }

    static void setByHost (ReportedChanges& reported, juce::AudioProcessorParameter& parameter, float normalised)
    {
        reported.hostIsSetting = true;
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
        reported.hostIsSetting = false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
    }
};

TEST_P (EditorOpenCloseTest, DefaultPresetWithTwoBandsKeepsEveryValue)
{
    const auto session = loadWithTwoBands (GetParam());
    ASSERT_NE (session, nullptr);
    expectOpenAndCloseChangeNothing (*session);
}

TEST_P (EditorOpenCloseTest, DefaultPresetKeepsEveryValueWhileAudioRuns)
{
    const auto session = loadWithTwoBands (GetParam());
    ASSERT_NE (session, nullptr);
    expectOpenAndCloseChangeNothing (*session, true);
}

TEST_P (EditorOpenCloseTest, ValuesSetByTheHostStayExact)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    for (const auto& value : twoBands)
        bandParameter (*session, value.band, value.which).setValueNotifyingHost (value.normalised);

    for (const auto& [index, normalised] : globalsSet)
        parameterAt (*session, index).setValueNotifyingHost (normalised);

    parameterAt (*session, selectedBandIndex).setValueNotifyingHost (selectedBandValue (1));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
    expectOpenAndCloseChangeNothing (*session);
}

TEST_P (EditorOpenCloseTest, SwitchingTheSelectedBandWritesNoBand)
{
    const auto session = loadWithTwoBands (GetParam());
    ASSERT_NE (session, nullptr);
    auto before = parameterValues (*session, numPluginParameters);
    auto& selectedBand = parameterAt (*session, selectedBandIndex);

    {
        ReportedChanges reported (*session);

        // Between the two set bands, to an unused band and back, as a user clicks through them.
        openAndClose (*session, [&]
        {
            for (const auto band : { 0, 1, 5, 0, 1 })
            {
                SCOPED_TRACE ("band " + juce::String (band));
                setByHost (reported, selectedBand, selectedBandValue (band));
                EXPECT_EQ (selectedBand.getCurrentValueAsText(), juce::String (band));
            }
        });

        expectNoneReported (reported, *session);
    }

    before[(size_t) selectedBandIndex] = selectedBandValue (1);
    expectTwoBands (*session);
    expectValues (*session, before);
}

INSTANTIATE_TEST_SUITE_P (Modules, EditorOpenCloseTest, testing::ValuesIn (builtModules()), moduleName);
}
