#include "../SignalMeasures.h"
#include "BandParameters.h"
#include "BuiltModules.h"
#include "TestSignals.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Through every built module, with the host automating between blocks: no change a user or a host
// makes leaves a click, whatever the host's block size; the balance holds from the first sample on;
// on a mono track a band set to the left channel acts on it.
namespace
{
class ClickFreeChangeTest : public testing::TestWithParam<BuiltModule> {};

constexpr double rate = 48000.0;

/** Host order of the global parameters used here: the same in every format. */
enum GlobalParameter
{
    bypassParameter = 0, volumeParameter, panParameter, phaseParameter
};

/** One parameter as the host sets it: its index in the host's list and a normalised value. */
struct Setting
{
    int index;
    float value;
};

Setting band (BandParameter which, float value) { return { bandParameterIndex (0, (int) which), value }; }

void send (vyrhost::PluginSession& session, const std::vector<Setting>& settings)
{
    for (const auto& s : settings)
        session.getInstance().getParameters()[s.index]->setValueNotifyingHost (s.value);
}

/** Band 1 switched on as a user does it: a bell at hz with Q and gain. */
std::vector<Setting> bell (float hz, float q, float gainDb)
{
    // A fresh band follows its Enabled switch only once it has been toggled.
    return { band (onParameter, 1.0f), band (enabledParameter, 0.0f), band (enabledParameter, 1.0f), band (typeParameter, 0.0f),
             band (frequencyParameter, normalisedFrequency (hz)), band (qParameter, normalisedQ (q)), band (gainParameter, normalisedGain (gainDb)) };
}

struct ClickCase
{
    const char* name;
    std::vector<Setting> before; ///< set on the fresh instance before it is prepared
    std::vector<Setting> step;   ///< sent by the host between two blocks
};

const std::vector<ClickCase>& clickCases()
{
    const auto plusTwelve = bell (100.0f, 1.0f, 12.0f);
    const auto with = [] (std::vector<Setting> a, std::vector<Setting> b) {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };

    static const std::vector<ClickCase> cases = {
        { "gain 0 to +12 dB", bell (100.0f, 1.0f, 0.0f), { band (gainParameter, normalisedGain (12.0f)) } },
        { "gain +12 to 0 dB", plusTwelve, { band (gainParameter, normalisedGain (0.0f)) } },
        { "frequency 100 to 200 Hz", plusTwelve, { band (frequencyParameter, normalisedFrequency (200.0f)) } },
        { "Q 1 to 4", plusTwelve, { band (qParameter, normalisedQ (4.0f)) } },
        { "band off", plusTwelve, { band (onParameter, 0.0f) } },
        { "band on", with (plusTwelve, { band (onParameter, 0.0f) }), { band (onParameter, 1.0f) } },
        { "band Enabled off", plusTwelve, { band (enabledParameter, 0.0f) } },
        { "bypass on", plusTwelve, { { bypassParameter, 1.0f } } },
        { "bypass off", with (plusTwelve, { { bypassParameter, 1.0f } }), { { bypassParameter, 0.0f } } },
        { "polarity inverted", plusTwelve, { { phaseParameter, 1.0f } } },
        { "dynamic bell gain 0 to +12 dB", with (bell (100.0f, 1.0f, 0.0f), { band (dynamicEnabledParameter, 1.0f), band (rangeParameter, normalisedRange (-6.0f)), band (thresholdParameter, normalisedThreshold (-30.0f)) }), { band (gainParameter, normalisedGain (12.0f)) } },
        { "dynamic flat-top bell gain 0 to +12 dB", with (bell (100.0f, 1.0f, 0.0f), { band (octaveParameter, 0.2f), band (dynamicEnabledParameter, 1.0f), band (rangeParameter, normalisedRange (-6.0f)), band (thresholdParameter, normalisedThreshold (-30.0f)) }), { band (gainParameter, normalisedGain (12.0f)) } },
    };
    return cases;
}

/** A 100 Hz tone at -20 dBFS on both channels through a fresh instance in blocks of blockSize; the
    host sends the case's step between two blocks about 1 s in. Returns the peak of everything above
    1 kHz around the step relative to the louder steady output, in dB (either channel). */
double clickThroughModuleDb (const BuiltModule& module, const ClickCase& c, int blockSize)
{
    auto session = loadModule (module);
    if (session == nullptr)
        return 0.0;

    auto& instance = session->getInstance();
    send (*session, c.before);
    instance.setNonRealtime (true);
    instance.setPlayConfigDetails (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), rate, blockSize);
    instance.prepareToPlay (rate, blockSize);

    constexpr int stepAt = 12 * 4096, length = 20 * 4096;
    std::vector<float> out[2] = { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    juce::AudioBuffer<float> block (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        block.clear();
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 100.0 * (double) (start + i) / rate);
            for (int ch = 0; ch < session->getMainInputs(); ++ch)
                block.setSample (ch, i, x);
        }

        if (start == stepAt)
            send (*session, c.step);

        instance.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + blockSize, out[ch].begin() + start);
    }
    instance.releaseResources();

    return clickLevelDb (out, stepAt, rate);
}

TEST_P (ClickFreeChangeTest, NoChangeClicksAtAnyBlockSize)
{
    for (const auto& c : clickCases())
        for (const int blockSize : { 16, 64, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << GetParam().format << ", " << c.name << ", blocks of " << blockSize);
            const double db = clickThroughModuleDb (GetParam(), c, blockSize);
            EXPECT_LE (db, -60.0);
            std::cout << "[click] " << GetParam().format << " | " << c.name << " | " << blockSize << " | " << juce::String (db, 1) << " dB" << std::endl;
        }
}

TEST_P (ClickFreeChangeTest, BalanceHoldsFromTheFirstSample)
{
    // The balance law: right of centre the left channel falls linearly, left of centre the right.
    struct Case
    {
        float pan, leftGain, rightGain;
    };
    const Case cases[] = { { 0.5f, 1.0f, 1.0f }, { 0.75f, 0.5f, 1.0f }, { 0.25f, 1.0f, 0.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << GetParam().format << ", pan " << c.pan);
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);
        send (*session, { { panParameter, c.pan } });

        // The first prepare, then a change of rate: each starts with the output fading in.
        for (const double sampleRate : { 48000.0, 44100.0 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz");
            const auto input = vyrhost::makeTestSignal ("sine:1000:-20", 2, 9600, sampleRate);
            const auto output = session->process (*input, nullptr, sampleRate, { 512 });

            // The whole render: a host that makes a new instance for the new rate and restores its
            // state into it (the framework's LV2 hosting does) hears the restore's fade first.
            int compared = 0;
            for (int i = 0; i < input->getNumSamples(); ++i)
            {
                const float x = input->getSample (0, i), left = output.getSample (0, i), right = output.getSample (1, i);
                if (std::abs (left) + std::abs (right) < 1.0e-4f)
                    continue; // the fade-in's first samples
                ++compared;
                // Both channels fade in alike: their ratio is the balance's from the start.
                ASSERT_NEAR (left * c.rightGain, right * c.leftGain, 1.0e-5f * std::abs (x)) << "sample " << i;
            }
            EXPECT_GT (compared, 4000);
        }
    }
}

TEST_P (ClickFreeChangeTest, MonoTrackBandsByChannelMode)
{
    if (juce::String (GetParam().format) == "VST2")
        GTEST_SKIP() << "VST2 offers a host only the plug-in's full stereo layout";

    if (juce::String (GetParam().format) == "LV2")
        GTEST_SKIP() << "LV2 offers one fixed set of stereo ports; a mono track is the host's mapping";

    // The only channel of a mono track is its left; a mid band filters it as well, a side band sees
    // silence and a right band another channel.
    struct Case
    {
        const char* name;
        int mode;
        float expectedDb;
    };
    const Case cases[] = { { "stereo", 0, 12.0f }, { "left", 1, 12.0f }, { "right", 2, 0.0f }, { "mid", 3, 12.0f }, { "side", 4, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << GetParam().format << ", band on the " << c.name << " channel");
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);
        ASSERT_TRUE (session->setLayout (1, 1, 0));
        auto settings = bell (1000.0f, 1.0f, 12.0f);
        settings.push_back (band (modeParameter, (float) c.mode / 4.0f));
        send (*session, settings);

        const auto input = vyrhost::makeTestSignal ("sine:1000:-20", 1, 24000, rate);
        const auto output = session->process (*input, nullptr, rate, { 512 });
        ASSERT_EQ (output.getNumChannels(), 1);

        const auto levelDb = [] (const juce::AudioBuffer<float>& b) { return 20.0 * std::log10 (b.getRMSLevel (0, 12000, 12000)); };
        EXPECT_NEAR (levelDb (output) - levelDb (*input), c.expectedDb, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, ClickFreeChangeTest, testing::ValuesIn (builtModules()), moduleName);
} // namespace
