/*
 * Checks on every built module that the output stage scales each sample exactly by the volume and
 * phase settings and passes the input unchanged when bypassed. It also checks that a state
 * restored before any audio sounds like the same settings made by hand. Each case loads a fresh
 * session and sets parameters through findGlobal's fixed host indices. It then feeds generated
 * noise through process in 512-sample blocks and compares the result sample by sample.
 */
#include "BuiltModules.h"
#include "TestSignals.h"

#include <cmath>

namespace
{
class OutputStageTest : public testing::TestWithParam<BuiltModule> {};

/** Host order of the global parameters used here: the same in every format. */
juce::AudioProcessorParameter* findGlobal (vyrhost::PluginSession& session, const juce::String& id)
{
    // A name's position in this list is its host index, so "volume" is 1. An ID not in the list
    // makes indexOf return -1, and the JUCE Array's operator[] then returns nullptr, which the
    // callers assert against.
    const juce::StringArray order { "bypass", "volume", "pan", "phase" };
    return session.getInstance().getParameters()[order.indexOf (id)];
}

/** What the plug-in's output stage makes of each input sample, once its ramps have settled. */
struct OutputCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> parameters; ///< ID, normalised value
    float gain;
};

TEST_P (OutputStageTest, VolumePolarityAndBypass)
{
    // Every expected gain is a power of two or -1, so gain times input is exact in float and the
    // exact comparison below can hold. A gain of 4.0 is the +12.04 dB the parameter text test
    // shows for volume at the top.
    const OutputCase cases[] = {
        { "defaults pass the signal", {}, 1.0f },
        { "volume at the top is +12 dB", { { "volume", 1.0f } }, 4.0f },
        { "volume at a quarter is -12 dB", { { "volume", 0.25f } }, 0.25f },
        { "phase inverts", { { "phase", 1.0f } }, -1.0f },
        { "bypass passes the input untouched", { { "volume", 1.0f }, { "phase", 1.0f }, { "bypass", 1.0f } }, 1.0f },
    };

    // A fresh instance has no old state that could click: it sounds as set from its first sample.
    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new session per case, so no ramp is left over from the previous case's settings.
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);

        for (const auto& [id, value] : c.parameters)
        {
            auto* parameter = findGlobal (*session, id);
            ASSERT_NE (parameter, nullptr) << id;
            ASSERT_TRUE (session->setParameter (vyrhost::getParameterId (*parameter), value)) << id;
        }

        // 24000 samples is half a second at 48 kHz.
        const auto input = vyrhost::makeTestSignal ("noise:-18", 2, 24000, rate);
        const auto output = session->process (*input, nullptr, rate, { 512 });
        ASSERT_EQ (output.getNumSamples(), input->getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), c.gain * input->getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST_P (OutputStageTest, StateLoadedBeforePlaySoundsAsSetByHand)
{
    constexpr double rate = 48000.0;
    const auto input = vyrhost::makeTestSignal ("noise:-18", 2, 9600, rate);

    auto byHand = loadModule (GetParam());
    ASSERT_NE (byHand, nullptr);
    auto& parameters = byHand->getInstance().getParameters();
    constexpr int firstBand = 22; // band 1: type, Q, gain, frequency, .., on, enabled
    parameters[firstBand + 6]->setValueNotifyingHost (1.0f);
    // "Enabled" defaults to 1, so setting it to 0 first makes the next line a real change rather
    // than a repeat of the default.
    parameters[firstBand + 7]->setValueNotifyingHost (0.0f);
    parameters[firstBand + 7]->setValueNotifyingHost (1.0f);
    // The gain row plays -36 + 72 × 0.75 = 18 dB.
    parameters[firstBand + 2]->setValueNotifyingHost (0.75f); // +18 dB
    ASSERT_TRUE (byHand->setParameter (vyrhost::getParameterId (*findGlobal (*byHand, "volume")), 0.25f));

    auto restored = loadModule (GetParam());
    ASSERT_NE (restored, nullptr);
    // The state is loaded before either instance has processed a sample.
    restored->setState (byHand->getState());

    const auto expected = byHand->process (*input, nullptr, rate, { 512 });
    const auto output = restored->process (*input, nullptr, rate, { 512 });
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (ch, i), expected.getSample (ch, i), 1.0e-6f) << "channel " << ch << " sample " << i;
    EXPECT_LT (expected.getRMSLevel (0, 0, 9600), 0.5f * input->getRMSLevel (0, 0, 9600)) << "the volume holds from the start";
}

INSTANTIATE_TEST_SUITE_P (Modules, OutputStageTest, testing::ValuesIn (builtModules()), moduleName);
}
