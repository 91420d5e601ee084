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
    bypassParameter = 0, volumeParameter, panParameter, phaseParameter, midSideParameter
};

/** The host's own bypass (VST3 adds one) in place of a list index. */
constexpr int hostBypassParameter = -1;

/** One parameter as the host sets it: its index in the host's list and a normalised value. */
struct Setting
{
    int index;
    float value;
};

Setting band (BandParameter which, float value) { return { bandParameterIndex (0, (int) which), value }; }

/** "Linear phase medium": its 85 ms (8.5 periods of the tone) would show any bypass that lost
    them as a deep dip in the crossfade. */
const Setting linearPhaseMedium { processingParameterIndex, 2.0f / 3.0f };

/** The host's own bypass, or null where the format adds none (the plug-in's "On / Off" is its own). */
juce::AudioProcessorParameter* hostBypass (vyrhost::PluginSession& session)
{
    auto* bypass = session.getInstance().getBypassParameter();
    return bypass != nullptr && bypass->getParameterIndex() >= numPluginParameters ? bypass : nullptr;
}

void send (vyrhost::PluginSession& session, const std::vector<Setting>& settings)
{
    for (const auto& s : settings)
    {
        auto* parameter = s.index == hostBypassParameter ? hostBypass (session) : session.getInstance().getParameters()[s.index];
        parameter->setValueNotifyingHost (s.value);
    }
}

bool usesHostBypass (const std::vector<Setting>& settings)
{
    return std::any_of (settings.begin(), settings.end(), [] (const Setting& s) { return s.index == hostBypassParameter; });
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
    /** The level never dips on the way; not so for an inversion, where a tone and its negative
        crossfade through silence, nor for a sloped band-pass moved away from the tone, whose skirt
        there is far from in phase with its centre: their crossfade passes near a null. */
    bool levelHolds = true;
};

const std::vector<ClickCase>& clickCases()
{
    const auto plusTwelve = bell (100.0f, 1.0f, 12.0f);
    const auto with = [] (std::vector<Setting> a, std::vector<Setting> b) {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Setting> dynamic { band (dynamicEnabledParameter, 1.0f), band (rangeParameter, normalisedRange (-6.0f)),
                                         band (thresholdParameter, normalisedThreshold (-30.0f)) };

    static const std::vector<ClickCase> cases = {
        { "gain 0 to +12 dB", bell (100.0f, 1.0f, 0.0f), { band (gainParameter, normalisedGain (12.0f)) } },
        { "gain +12 to 0 dB", plusTwelve, { band (gainParameter, normalisedGain (0.0f)) } },
        { "frequency 100 to 200 Hz", plusTwelve, { band (frequencyParameter, normalisedFrequency (200.0f)) } },
        { "Q 1 to 4", plusTwelve, { band (qParameter, normalisedQ (4.0f)) } },
        { "Q 4 to 0.7", with (plusTwelve, { band (qParameter, normalisedQ (4.0f)) }), { band (qParameter, normalisedQ (0.7f)) } },
        { "band off", plusTwelve, { band (onParameter, 0.0f) } },
        { "band on", with (plusTwelve, { band (onParameter, 0.0f) }), { band (onParameter, 1.0f) } },
        { "band Enabled off", plusTwelve, { band (enabledParameter, 0.0f) } },
        { "bypass on", plusTwelve, { { bypassParameter, 1.0f } } },
        { "bypass off", with (plusTwelve, { { bypassParameter, 1.0f } }), { { bypassParameter, 0.0f } } },
        { "polarity inverted", plusTwelve, { { phaseParameter, 1.0f } }, false },
        { "dynamic bell gain 0 to +12 dB", with (bell (100.0f, 1.0f, 0.0f), { band (dynamicEnabledParameter, 1.0f), band (rangeParameter, normalisedRange (-6.0f)), band (thresholdParameter, normalisedThreshold (-30.0f)) }), { band (gainParameter, normalisedGain (12.0f)) } },
        { "dynamic flat-top bell gain 0 to +12 dB", with (bell (100.0f, 1.0f, 0.0f), { band (octaveParameter, 0.2f), band (dynamicEnabledParameter, 1.0f), band (rangeParameter, normalisedRange (-6.0f)), band (thresholdParameter, normalisedThreshold (-30.0f)) }), { band (gainParameter, normalisedGain (12.0f)) } },
        { "host bypass on", plusTwelve, { { hostBypassParameter, 1.0f } } },
        { "host bypass off", with (plusTwelve, { { hostBypassParameter, 1.0f } }), { { hostBypassParameter, 0.0f } } },
        { "MS Enabled on", plusTwelve, { { midSideParameter, 1.0f } } },
        { "channel mode stereo to mid", plusTwelve, { band (modeParameter, 0.75f) } },
        { "channel mode stereo to left", plusTwelve, { band (modeParameter, 0.25f) } },
        { "channel mode left to side", with (plusTwelve, { band (modeParameter, 0.25f) }), { band (modeParameter, 1.0f) } },
        { "dynamic bell range -6 to -12 dB", with (plusTwelve, dynamic), { band (rangeParameter, normalisedRange (-12.0f)) } },
        { "dynamic bell range -12 to -6 dB", with (with (plusTwelve, dynamic), { band (rangeParameter, normalisedRange (-12.0f)) }), { band (rangeParameter, normalisedRange (-6.0f)) } },
        { "dynamic low shelf range -6 to -12 dB", with (with (plusTwelve, { band (typeParameter, 1.0f / 7.0f) }), dynamic), { band (rangeParameter, normalisedRange (-12.0f)) } },
        { "bell slope 12 to 24 dB/oct", plusTwelve, { band (octaveParameter, 0.2f) } },
        { "band-pass slope 12 to 96 dB/oct", with (plusTwelve, { band (typeParameter, 6.0f / 7.0f) }), { band (octaveParameter, 1.0f) } },
        { "band-pass 48 dB/oct frequency 100 to 200 Hz", with (plusTwelve, { band (typeParameter, 6.0f / 7.0f), band (octaveParameter, 0.6f) }), { band (frequencyParameter, normalisedFrequency (200.0f)) }, false },
        { "band-pass 96 dB/oct Q 1 to 4", with (plusTwelve, { band (typeParameter, 6.0f / 7.0f), band (octaveParameter, 1.0f) }), { band (qParameter, normalisedQ (4.0f)) } },
        { "bell 50 Hz to 15 kHz", with (plusTwelve, { band (frequencyParameter, normalisedFrequency (50.0f)) }), { band (frequencyParameter, normalisedFrequency (15000.0f)) } },
        { "high-pass 96 dB/oct 50 Hz to 15 kHz", with (plusTwelve, { band (typeParameter, 4.0f / 7.0f), band (octaveParameter, 1.0f), band (frequencyParameter, normalisedFrequency (50.0f)) }), { band (frequencyParameter, normalisedFrequency (15000.0f)) } },
        { "high-pass 12 dB/oct 50 Hz to 15 kHz", with (plusTwelve, { band (typeParameter, 4.0f / 7.0f), band (frequencyParameter, normalisedFrequency (50.0f)) }), { band (frequencyParameter, normalisedFrequency (15000.0f)) } },
        { "high-pass 48 dB/oct to band-pass", with (plusTwelve, { band (typeParameter, 4.0f / 7.0f), band (octaveParameter, 0.6f) }), { band (typeParameter, 6.0f / 7.0f) } },
        { "linear phase: bypass on", with (plusTwelve, { linearPhaseMedium }), { { bypassParameter, 1.0f } } },
        { "linear phase: bypass off", with (plusTwelve, { linearPhaseMedium, { bypassParameter, 1.0f } }), { { bypassParameter, 0.0f } } },
        { "linear phase: host bypass on", with (plusTwelve, { linearPhaseMedium }), { { hostBypassParameter, 1.0f } } },
        { "linear phase: host bypass off", with (plusTwelve, { linearPhaseMedium, { hostBypassParameter, 1.0f } }), { { hostBypassParameter, 0.0f } } },
    };
    return cases;
}

/** What a change does to the output, in dB. */
struct ChangeMeasures
{
    double clickDb = 0.0;     ///< peak above 1 kHz around the change, relative to the louder steady output
    double holeDb = 0.0;      ///< lowest level around the change relative to the lower steady one (< 0: a dip)
    double excursionDb = 0.0; ///< highest level around the change relative to the higher steady one
    double settledMs = 0.0;   ///< from the change until the level stays within 0.1 dB of the steady one after it
};

/** RMS of x over [from, from + length). */
double rms (const std::vector<float>& x, size_t from, size_t length)
{
    double sum = 0.0;
    for (size_t i = from; i < from + length; ++i)
        sum += (double) x[i] * (double) x[i];
    return std::sqrt (sum / (double) length);
}

/** A 100 Hz tone at -20 dBFS on both channels through a fresh instance in blocks of blockSize; the
    host sends the case's step between two blocks about 1 s in. Measures everything above 1 kHz
    around the step, and the level over each 100 Hz period there against the steady levels. */
ChangeMeasures measureChange (const BuiltModule& module, const ClickCase& c, int blockSize)
{
    auto session = loadModule (module);
    if (session == nullptr)
        return {};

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

    // Steady before the step (past the start-up) and at the end (past every glide).
    const size_t tenth = (size_t) rate / 10, period = (size_t) rate / 100;
    double steady = 0.0, click = 0.0;
    ChangeMeasures m;
    for (const auto& channel : out)
    {
        steady = std::max ({ steady, (double) peak (channel, stepAt - tenth, stepAt), (double) peak (channel, length - tenth, length) });
        const auto high = aboveOneKilohertz (channel.data(), channel.size(), rate);
        for (size_t i = stepAt - tenth; i < (size_t) length - tenth; ++i)
            click = std::max (click, std::abs (high[i]));

        const double before = rms (channel, stepAt - period, period), after = rms (channel, length - period, period);
        if (std::max (before, after) < 1.0e-6)
            continue;
        double lowest = before, highest = before;
        size_t settledFrom = stepAt;
        for (size_t i = stepAt - period; i + period <= (size_t) length; i += 16)
        {
            const double level = rms (channel, i, period);
            lowest = std::min (lowest, level);
            highest = std::max (highest, level);
            if (std::abs (20.0 * std::log10 (std::max (level, 1.0e-12) / after)) > 0.1)
                settledFrom = std::max (settledFrom, i + period);
        }
        m.settledMs = std::max (m.settledMs, 1000.0 * (double) (settledFrom - stepAt) / rate);
        // A level the change takes below -120 dBFS (a tone far in a steep stop band) is the float
        // noise floor's, not one to hold.
        if (std::min (before, after) > 1.0e-6)
            m.holeDb = std::min (m.holeDb, 20.0 * std::log10 (std::max (lowest, 1.0e-12) / std::min (before, after)));
        m.excursionDb = std::max (m.excursionDb, 20.0 * std::log10 (highest / std::max (before, after)));
    }
    m.clickDb = 20.0 * std::log10 (std::max (click, 1.0e-12) / std::max (steady, 1.0e-12));
    return m;
}

TEST_P (ClickFreeChangeTest, NoChangeClicksLeavesAHoleOrOvershootsAtAnyBlockSize)
{
    for (const auto& c : clickCases())
    {
        if (usesHostBypass (c.before) || usesHostBypass (c.step))
            if (auto session = loadModule (GetParam()); session == nullptr || hostBypass (*session) == nullptr)
                continue; // the format adds no bypass of its own

        for (const int blockSize : { 16, 64, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << GetParam().format << ", " << c.name << ", blocks of " << blockSize);
            const auto m = measureChange (GetParam(), c, blockSize);
            EXPECT_LE (m.clickDb, -60.0);
            if (c.levelHolds)
                EXPECT_GE (m.holeDb, -1.0);
            EXPECT_LE (m.excursionDb, 0.5);
            std::cout << "[click] " << GetParam().format << " | " << c.name << " | " << blockSize << " | " << juce::String (m.clickDb, 1)
                      << " dB | hole " << juce::String (m.holeDb, 1) << " dB | excursion " << juce::String (m.excursionDb, 1) << " dB" << std::endl;
        }
    }
}

TEST_P (ClickFreeChangeTest, GlidesTakeTheSameTimeAtEveryBlockSize)
{
    // A glide lasts about 10.7 ms; the level over a 100 Hz period follows it within 10 ms more.
    const ClickCase& gainStep = clickCases().front();
    const ClickCase& frequencyStep = clickCases()[2];
    for (const auto* c : { &gainStep, &frequencyStep })
    {
        const double reference = measureChange (GetParam(), *c, 64).settledMs;
        EXPECT_GT (reference, 5.0) << c->name << ": the change is heard";
        for (const int blockSize : { 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << GetParam().format << ", " << c->name << ", blocks of " << blockSize);
            const double settled = measureChange (GetParam(), *c, blockSize).settledMs;
            EXPECT_NEAR (settled, reference, 1.0);
            EXPECT_LE (settled, 40.0); // a glide of at most 20 ms, the period measured and the band's own settling
        }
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
