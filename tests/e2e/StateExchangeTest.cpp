#include "BandParameters.h"
#include "BuiltModules.h"
#include "HostStateBlocks.h"

#include <cmath>

namespace
{
bool isMidiMetaParameter (int index) { return index >= 10 && index <= 13; }

/** Band reserves travel in no document: they are left at their defaults. */
bool isBandReserve (int index) { return index >= numGlobalParameters && (index - numGlobalParameters) % numParametersPerBand >= 15; }
bool isBandOn (int index) { return index >= numGlobalParameters && (index - numGlobalParameters) % numParametersPerBand == onParameter; }

/** Every saved parameter away from its default; every band on, since a band that is off is saved
    without its values. */
void makeNonDefault (vyrhost::PluginSession& session)
{
    const auto& parameters = session.getInstance().getParameters();
    ASSERT_GE (parameters.size(), numPluginParameters);

    for (int i = 0; i < numPluginParameters; ++i)
    {
        if (isMidiMetaParameter (i) || isBandReserve (i))
            continue;

        const auto value = isBandOn (i) ? 1.0f : std::fmod (0.37f + 0.61f * (float) i, 1.0f);
        parameters[i]->setValueNotifyingHost (value);
    }
}

void settle (vyrhost::PluginSession& session)
{
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    session.process (silence, nullptr, 48000.0, { 256 });
}

class StateExchangeTest : public testing::TestWithParam<std::tuple<BuiltModule, BuiltModule>>
{
};

TEST_P (StateExchangeTest, StateSavedInOneFormatRestoresIdenticalParametersInAnother)
{
    const auto& [from, to] = GetParam();
    auto source = loadModule (from);
    auto target = loadModule (to);
    ASSERT_TRUE (source != nullptr && target != nullptr);

    makeNonDefault (*source);
    settle (*source);
    const auto block = pluginBlockOf (from, source->getState());
    ASSERT_GT (block.getSize(), 9u);

    target->setState (hostStateFor (to, *target, block));
    settle (*target);

    // The host caches the values it set, before the plug-in quantised them; what the plug-in saved
    // is what an instance of the source's own format restores.
    auto reference = loadModule (from);
    ASSERT_TRUE (reference != nullptr);
    reference->setState (source->getState());
    settle (*reference);

    const auto& expected = reference->getInstance().getParameters();
    const auto& actual = target->getInstance().getParameters();
    int differing = 0;

    for (int i = 0; i < numPluginParameters; ++i)
    {
        if (isMidiMetaParameter (i))
            continue;

        EXPECT_NEAR (actual[i]->getValue(), expected[i]->getValue(), 1.0e-6)
            << i << " " << vyrhost::getParameterId (*expected[i]);
        differing += std::abs (expected[i]->getValue() - expected[i]->getDefaultValue()) > 1.0e-3f ? 1 : 0;
    }

    // The source really was away from its defaults, so equality means something.
    EXPECT_GT (differing, 150);

}

std::vector<std::tuple<BuiltModule, BuiltModule>> formatPairs()
{
    std::vector<std::tuple<BuiltModule, BuiltModule>> pairs;

    for (const auto& from : builtModules())
        for (const auto& to : builtModules())
            pairs.emplace_back (from, to);

    return pairs;
}

INSTANTIATE_TEST_SUITE_P (Formats, StateExchangeTest, testing::ValuesIn (formatPairs()),
                          [] (const auto& info) { return std::string (std::get<0> (info.param).format) + "_to_" + std::get<1> (info.param).format; });
} // namespace
