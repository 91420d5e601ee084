#include "BandParameters.h"
#include "BuiltModules.h"
#include "TestSignals.h"
#include "core/EqSetting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// A bad sample from a plug-in upstream (NaN or infinity) must not take the equalizer down with it:
// from the first block after the bad samples the output is finite again, and the bands, mid/side
// processing and a dynamic band's detector sound as if nothing had happened.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int middleSideEnabledParameter = 4; // host order, the same in every format

// Noise, silence, noise: the bad samples lie in the first noise, the level is measured in the last.
constexpr int silenceFrom = 4800, noiseAgainFrom = 32800, numSamples = 60000;

struct BadSamples
{
    const char* name;
    int first, count;
    float value;
    bool bothChannels; ///< else the left channel only
};

struct Configuration
{
    const char* name;
    std::function<void (vyrhost::PluginSession&)> apply;
};

void bell (vyrhost::PluginSession& session, int band, float hz, float gainDb, int mode)
{
    bandParameter (session, band, onParameter).setValueNotifyingHost (1.0f);
    bandParameter (session, band, frequencyParameter).setValueNotifyingHost (normalisedFrequency (hz));
    bandParameter (session, band, gainParameter).setValueNotifyingHost (normalisedGain (gainDb));
    if (mode != EqSetting::Stereo)
        bandParameter (session, band, modeParameter).setValueNotifyingHost ((float) mode / 4.0f);
}

juce::AudioBuffer<float> makeInput (const BadSamples* bad)
{
    auto signal = vyrhost::makeTestSignal ("noise:-18", 2, numSamples, sampleRate);
    signal->clear (silenceFrom, noiseAgainFrom - silenceFrom);

    if (bad != nullptr)
        for (int ch = 0; ch < (bad->bothChannels ? 2 : 1); ++ch)
            for (int i = bad->first; i < bad->first + bad->count; ++i)
                signal->setSample (ch, i, bad->value);

    return *signal;
}

double levelDb (const juce::AudioBuffer<float>& buffer, int channel, int from)
{
    return 20.0 * std::log10 (std::max ((double) buffer.getRMSLevel (channel, from, buffer.getNumSamples() - from), 1.0e-12));
}

class NonFiniteInputTest : public testing::TestWithParam<BuiltModule>
{
};

TEST_P (NonFiniteInputTest, OutputIsFiniteFromTheBlockAfterTheBadSamplesAndSoundsAsBefore)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const BadSamples badCases[] = {
        { "one NaN in the left channel", 1000, 1, nan, false },
        { "one infinity in both channels", 1000, 1, inf, true },
        { "a run of NaNs in the left channel", 1000, 2100, nan, false },
    };

    const Configuration configurations[] = {
        { "stereo bell", [] (auto& s) { bell (s, 0, 1000.0f, 12.0f, EqSetting::Stereo); } },
        { "mid/side with a mid and a side bell",
          [] (auto& s)
          {
              s.getInstance().getParameters()[middleSideEnabledParameter]->setValueNotifyingHost (1.0f);
              bell (s, 0, 1000.0f, 12.0f, EqSetting::Mid);
              bell (s, 1, 3000.0f, -6.0f, EqSetting::Side);
          } },
        { "dynamic bell",
          [] (auto& s)
          {
              bell (s, 0, 1000.0f, 6.0f, EqSetting::Stereo);
              bandParameter (s, 0, dynamicEnabledParameter).setValueNotifyingHost (1.0f);
              bandParameter (s, 0, rangeParameter).setValueNotifyingHost (normalisedRange (-18.0f));
              bandParameter (s, 0, thresholdParameter).setValueNotifyingHost (normalisedThreshold (-60.0f));
          } },
    };

    for (const auto& configuration : configurations)
    {
        // Without bad samples: what the last noise must sound like.
        auto clean = loadModule (GetParam());
        ASSERT_NE (clean, nullptr);
        configuration.apply (*clean);
        const auto expected = clean->process (makeInput (nullptr), nullptr, sampleRate, { blockSize });

        for (const auto& bad : badCases)
        {
            SCOPED_TRACE (testing::Message() << configuration.name << ", " << bad.name);
            auto session = loadModule (GetParam());
            ASSERT_NE (session, nullptr);
            configuration.apply (*session);
            const auto output = session->process (makeInput (&bad), nullptr, sampleRate, { blockSize });
            ASSERT_EQ (output.getNumSamples(), numSamples);

            const int lastBad = bad.first + bad.count - 1;
            const int firstFinite = (lastBad / blockSize + 1) * blockSize;
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto* out = output.getReadPointer (ch);
                const auto firstBad = std::find_if (out + firstFinite, out + numSamples, [] (float x) { return ! std::isfinite (x); }) - out;
                EXPECT_EQ (firstBad, numSamples) << "channel " << ch << ": the first sample that is not finite";

                // The level is exactly 0 in the silence, and the noise after it sounds as without bad samples.
                EXPECT_EQ (output.getMagnitude (ch, silenceFrom + 24000, noiseAgainFrom - silenceFrom - 24000), 0.0f) << "channel " << ch;
                EXPECT_NEAR (levelDb (output, ch, noiseAgainFrom), levelDb (expected, ch, noiseAgainFrom), 0.05) << "channel " << ch;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, NonFiniteInputTest, testing::ValuesIn (builtModules()), moduleName);
} // namespace
