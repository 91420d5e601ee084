// A dynamic band keyed from the side chain, in every side-chain width a format lets a host choose:
// a loud key pulls the band down by its whole range, a silent one leaves the track alone.

#include "BandParameters.h"
#include "BuiltModules.h"
#include "TestSignals.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int band = 2;
constexpr float centreHz = 1000.0f, rangeDb = -12.0f, thresholdDb = -40.0f;

/** A bell at centreHz that follows the side chain: no static gain, rangeDb below threshold. */
void keyBandFromSideChain (vyrhost::PluginSession& session)
{
    bandParameter (session, band, onParameter).setValueNotifyingHost (1.0f);
    bandParameter (session, band, frequencyParameter).setValueNotifyingHost (normalisedFrequency (centreHz));
    bandParameter (session, band, dynamicEnabledParameter).setValueNotifyingHost (1.0f);
    bandParameter (session, band, autoThresholdParameter).setValueNotifyingHost (0.0f);
    bandParameter (session, band, sideChainParameter).setValueNotifyingHost (1.0f);
    bandParameter (session, band, rangeParameter).setValueNotifyingHost (normalisedRange (rangeDb));
    bandParameter (session, band, thresholdParameter).setValueNotifyingHost (normalisedThreshold (thresholdDb));
}

/** The level change of a sine at the band's centre, far below the threshold, once the band has settled, in dB. */
double keyedGainDb (vyrhost::PluginSession& session, int sideChainChannels, const juce::String& key)
{
    const int numSamples = (int) rate * 2;
    const auto track = vyrhost::makeTestSignal ("sine:1000:-60", 2, numSamples, rate);
    const auto sideChain = vyrhost::makeTestSignal (key, sideChainChannels, numSamples, rate);

    if (! track.has_value() || ! sideChain.has_value())
    {
        ADD_FAILURE() << "no test signal";
        return 0.0;
    }

    const auto output = session.process (*track, &*sideChain, rate, { 512 });
    const int start = numSamples * 3 / 4, length = numSamples - start;
    return juce::Decibels::gainToDecibels (output.getRMSLevel (0, start, length) / track->getRMSLevel (0, start, length));
}

class SideChainKeyTest : public testing::TestWithParam<BuiltModule> {};

TEST_P (SideChainKeyTest, MonoOrStereoSideChainKeysADynamicBand)
{
    for (const auto width : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << width << "-channel side chain");
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);

        if (! session->setLayout (2, 2, width))
        {
            // VST2 and LV2 plug-ins have a fixed set of channels: the side chain is stereo there.
            const juce::String format (GetParam().format);
            EXPECT_TRUE (width == 1 && (format == "VST2" || format == "LV2")) << "the layout is refused";
            continue;
        }

        keyBandFromSideChain (*session);
        EXPECT_NEAR (keyedGainDb (*session, width, "sine:1000:-6"), rangeDb, 0.5) << "a key far above the threshold";
        EXPECT_NEAR (keyedGainDb (*session, width, "silence"), 0.0, 0.1) << "a silent key";
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, SideChainKeyTest, testing::ValuesIn (builtModules()), moduleName);
}
