#include "BuiltModules.h"
#include "TestSignals.h"

#include <cmath>

namespace
{
class OutputStageTest : public testing::TestWithParam<BuiltModule> {};

/** Host order of the global parameters used here: the same in every format. */
juce::AudioProcessorParameter* findGlobal (vyrhost::PluginSession& session, const juce::String& id)
{
    const juce::StringArray order { "bypass", "volume", "pan", "phase" };
    return session.getInstance().getParameters()[order.indexOf (id)];
}

/** What the plug-in's output stage makes of each input sample, once its ramps have settled. */
struct OutputCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> parameters; ///< ID, normalised value
    float gain;
    bool exactFromTheStart; ///< no start-up fade (bypass)
};

TEST_P (OutputStageTest, VolumePolarityAndBypass)
{
    const OutputCase cases[] = {
        { "defaults pass the signal", {}, 1.0f, false },
        { "volume at the top is +12 dB", { { "volume", 1.0f } }, 4.0f, false },
        { "volume at a quarter is -12 dB", { { "volume", 0.25f } }, 0.25f, false },
        { "phase inverts", { { "phase", 1.0f } }, -1.0f, false },
        { "bypass passes the input untouched", { { "volume", 1.0f }, { "phase", 1.0f }, { "bypass", 1.0f } }, 1.0f, true },
    };

    constexpr double rate = 48000.0;
    // The output fades in over 0.1 s after the first block; a volume ramp to +12 dB takes 0.4 s.
    constexpr int settled = 21000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);

        for (const auto& [id, value] : c.parameters)
        {
            auto* parameter = findGlobal (*session, id);
            ASSERT_NE (parameter, nullptr) << id;
            ASSERT_TRUE (session->setParameter (vyrhost::getParameterId (*parameter), value)) << id;
        }

        const auto input = vyrhost::makeTestSignal ("noise:-18", 2, 24000, rate);
        const auto output = session->process (*input, nullptr, rate, { 512 });
        ASSERT_EQ (output.getNumSamples(), input->getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            for (int i = c.exactFromTheStart ? 0 : settled; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), c.gain * input->getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, OutputStageTest, testing::ValuesIn (builtModules()), moduleName);
}
