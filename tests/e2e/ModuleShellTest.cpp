/*
 * Checks each built module's outer shell before any equalizing: the name, maker, version and MIDI
 * input it reports, which bus layouts it accepts, and that with default settings audio passes
 * through unchanged in every accepted layout. One table of layout cases drives the last two tests,
 * and formatOffers skips the cases a format cannot express, so only the rest are tried.
 */
#include "BuiltModules.h"
#include "TestSignals.h"

namespace
{
class ModuleShellTest : public testing::TestWithParam<BuiltModule> {};

TEST_P (ModuleShellTest, ReportsItsIdentity)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    EXPECT_EQ (session->getInstance().getName(), "VYR-EQ");
    EXPECT_EQ (session->getDescription().manufacturerName, "VYR-Mavo");
    // JUCE prints a VST2 version word (0x10209) with four fields.
    EXPECT_EQ (session->getDescription().version, session->isVst2() ? "1.2.9.0" : "1.2.9");
    EXPECT_TRUE (session->getInstance().acceptsMidi());
}

// Channel counts of the main input, main output and side chain, and whether setLayout must accept
// them.
struct LayoutCase
{
    int mainIns, mainOuts, sideChain;
    bool accepted;
};

// Mono or stereo main buses, with no more inputs than outputs, and a side chain of 0 to 2 channels
// are accepted; 2 in to 1 out, six main channels or a six-channel side chain are refused.
constexpr LayoutCase layoutCases[] = {
    { 1, 1, 0, true },  { 1, 2, 0, true },  { 2, 2, 0, true },
    { 1, 1, 1, true },  { 1, 2, 1, true },  { 2, 2, 1, true },
    { 1, 1, 2, true },  { 1, 2, 2, true },  { 2, 2, 2, true },
    { 2, 1, 0, false }, { 6, 6, 0, false }, { 2, 2, 6, false },
};

/** VST2 has no buses; the host side offers only the full default layout there. An LV2 plug-in has
    one fixed set of ports, whose side chain a host may leave unconnected. */
bool formatOffers (const vyrhost::PluginSession& session, const LayoutCase& c)
{
    if (session.isVst2())
        return c.mainIns == 2 && c.mainOuts == 2 && c.sideChain == 2;

    // The LV2 side chain counts as 0 when left unconnected, else as 2.
    if (session.isLv2())
        return c.mainIns == 2 && c.mainOuts == 2 && (c.sideChain == 2 || c.sideChain == 0);

    // Every other format is tried with every case.
    return true;
}

TEST_P (ModuleShellTest, AcceptsOnlyTheSupportedLayouts)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (testing::Message() << c.mainIns << "-" << c.mainOuts << " side chain " << c.sideChain);

        if (! formatOffers (*session, c))
            continue;

        // The result must match the table both ways: accepted layouts succeed and refused ones
        // fail.
        EXPECT_EQ (session->setLayout (c.mainIns, c.mainOuts, c.sideChain), c.accepted);
    }
}

TEST_P (ModuleShellTest, PassesAudioThroughBitExactInEveryAcceptedLayout)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    constexpr double rate = 48000.0;

    for (const auto& c : layoutCases)
    {
        if (! c.accepted || ! formatOffers (*session, c))
            continue;

        SCOPED_TRACE (testing::Message() << c.mainIns << "-" << c.mainOuts << " side chain " << c.sideChain);
        ASSERT_TRUE (session->setLayout (c.mainIns, c.mainOuts, c.sideChain));

        const auto input = vyrhost::makeTestSignal ("noise:-6", c.mainIns, 9600, rate);
        // jmax keeps the side-chain signal at one channel or more even in layouts without a side
        // chain.
        const auto sideChain = vyrhost::makeTestSignal ("sine:440:-3", juce::jmax (1, c.sideChain), 9600, rate);
        const auto output = session->process (*input, &*sideChain, rate, { 512, 1, 333 });

        ASSERT_EQ (output.getNumChannels(), c.mainOuts);
        ASSERT_EQ (output.getNumSamples(), input->getNumSamples());

        // The output fades in over the first 0.1 s after the rate is set.
        for (int ch = 0; ch < c.mainOuts; ++ch)
            for (int i = 5000; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input->getSample (juce::jmin (ch, c.mainIns - 1), i))
                    << "channel " << ch << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, ModuleShellTest, testing::ValuesIn (builtModules()), moduleName);
}
