// The LV2 bundle as hosts outside this project see it: Debian's lilv tools list and describe it
// without a complaint, and lv2apply, a host that offers a plug-in no features at all, renders a
// file through it with no display.

#include "BandCurve.h"
#include "UniqueTemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
/** The URI projects store: it never changes. */
constexpr const char* pluginUri = "https://mavo.ch/plugins/vyreq";

const juce::File bundle (VYREQ_LV2_PATH);

struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

/** Runs a command with the bundle's folder as the only LV2 path, no display and the given home;
    output holds stdout, or stderr alone when errorsOnly is set. */
ToolRun runTool (const juce::StringArray& command, const juce::File& home, bool errorsOnly = false)
{
    juce::StringArray arguments { "env", "-u", "DISPLAY",
                                  "LV2_PATH=" + bundle.getParentDirectory().getFullPathName(),
                                  "HOME=" + home.getFullPathName() };
    arguments.addArray (command);

    juce::ChildProcess process;

    if (! process.start (arguments, errorsOnly ? juce::ChildProcess::wantStdErr : juce::ChildProcess::wantStdOut))
        return {};

    ToolRun run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

class Lv2BundleTest : public testing::Test
{
protected:
    const juce::File home = makeUniqueTemporaryFolder ("vyreq-lv2-home");

    ~Lv2BundleTest() override { home.deleteRecursively(); }
};

TEST_F (Lv2BundleTest, LilvListsAndDescribesItWithoutErrorOrWarning)
{
    const auto listed = runTool ({ "lv2ls" }, home);
    ASSERT_EQ (listed.exitCode, 0) << "lv2ls (Debian's lilv-utils) is needed";
    EXPECT_EQ (listed.output.trim(), pluginUri);

    EXPECT_EQ (runTool ({ "lv2ls" }, home, true).output, "");
    EXPECT_EQ (runTool ({ "lv2info", pluginUri }, home, true).output, "");

    const auto info = runTool ({ "lv2info", pluginUri }, home);
    ASSERT_EQ (info.exitCode, 0);

    for (const auto* expected : { "Name:              VYR-EQ",
                                  "Author:            VYR-Mavo",
                                  "Binary:            file://",
                                  "http://lv2plug.in/ns/extensions/ui#X11UI",
                                  "Extension Data:    http://lv2plug.in/ns/ext/state#interface",
                                  "http://lv2plug.in/ns/lv2core#hardRTCapable",
                                  "Has latency:       yes",
                                  // Main input and output, the side chain in a group of its own.
                                  "Symbol:      audio_in_1", "Symbol:      audio_in_2",
                                  "Symbol:      audio_in_3", "Symbol:      audio_in_4",
                                  ":input_group_1", ":input_group_2",
                                  "Symbol:      audio_out_1", "Symbol:      audio_out_2",
                                  // Events in (MIDI and parameters) and out, latency, free-wheeling and bypass.
                                  "Symbol:      in", "Symbol:      out", "Symbol:      latency",
                                  "Symbol:      freeWheeling", "Symbol:      enabled" })
        EXPECT_TRUE (info.output.contains (expected)) << expected << " is not in\n" << info.output;

    EXPECT_FALSE (info.output.contains ("Port 11:")) << "eleven ports: six audio, two event and three control";
    EXPECT_TRUE (info.output.contains ("/VyrEqLv2.lv2/VyrEqLv2.so"));
}

/** A bell the plug-in loads at start as the user's default preset. */
void writeDefaultPreset (const juce::File& home, float hz, float gainDb, float q)
{
    juce::String bands;
    bands << "<eq type=\"0\" q=\"" << q << "\" gain=\"" << gainDb << "\" frequency=\"" << hz
          << "\" dboctave=\"0\" mode=\"0\" on=\"1\" enabled=\"1\"/>";

    for (int band = 1; band < 16; ++band)
        bands << "<eq/>";

    // A folder below the presets folder: the factory bank is then not written out.
    const auto preset = home.getChildFile (".mavo/VYR-EQ/presets/User/default.vyreq");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    ASSERT_TRUE (preset.replaceWithText ("<vyr curprogram=\"0\" version=\"3\" mainPosX=\"0\"><program programname=\"default\">"
                                         "<parametriceq>" + bands + "</parametriceq></program></vyr>"));
}

/** A sine in both main channels and silence in the side chain's two, as a float WAV file. */
void writeInput (const juce::File& file, double hz, double rate, int numSamples)
{
    juce::AudioBuffer<float> input (4, numSamples);
    input.clear();

    for (int i = 0; i < numSamples; ++i)
        input.setSample (0, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));

    input.copyFrom (1, 0, input, 0, 0, numSamples);

    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 4, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (input, 0, numSamples));
}

juce::AudioBuffer<float> readOutput (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> output ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&output, 0, output.getNumSamples(), 0, true, true);
    return output;
}

TEST_F (Lv2BundleTest, Lv2applyRendersABellAsItsCurveSays)
{
    constexpr double rate = 48000.0;
    constexpr int numSamples = 24000;
    constexpr float centreHz = 1000.0f, gainDb = 9.0f, q = 1.5f;
    writeDefaultPreset (home, centreHz, gainDb, q);

    for (const auto probeHz : { 1000.0, 1500.0, 4000.0 })
    {
        SCOPED_TRACE (testing::Message() << probeHz << " Hz");
        const auto in = home.getChildFile ("in.wav"), out = home.getChildFile ("out.wav");
        ASSERT_TRUE (in.deleteFile() && out.deleteFile());
        writeInput (in, probeHz, rate, numSamples);

        const auto run = runTool ({ "lv2apply", "-i", in.getFullPathName(), "-o", out.getFullPathName(), pluginUri }, home);
        ASSERT_EQ (run.exitCode, 0) << "lv2apply (Debian's lilv-utils) failed: " << run.output;

        const auto output = readOutput (out);
        ASSERT_EQ (output.getNumChannels(), 2);
        ASSERT_EQ (output.getNumSamples(), numSamples);

        // After the fade-in and the filter's settling; the input sine's RMS is 0.25 / sqrt 2.
        const int start = numSamples / 2, length = numSamples - start;
        const auto reference = 0.25 / std::sqrt (2.0);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto measuredDb = juce::Decibels::gainToDecibels (output.getRMSLevel (channel, start, length) / reference);
            EXPECT_NEAR (measuredDb, displayedDb (EqSetting::Bell, centreHz, gainDb, 0, probeHz, q), 0.05) << "channel " << channel;
        }
    }
}
}
