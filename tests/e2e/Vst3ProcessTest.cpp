#include "AllocationCounting.h"
#include "BuiltModules.h"
#include "Vst3Component.h"
#include "Vst3ParameterChanges.h"
#include "Vst3StereoBuses.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

namespace
{
using namespace Steinberg;

// The VST3 module's process call, driven as a host drives it once playing: no allocation on the
// audio thread, whether the side chain is connected or not and whether or not the host moves a
// parameter in the block.
TEST (Vst3ProcessTest, ProcessAllocatesNothingOnceRunningWithOrWithoutSideChainOrAutomation)
{
    struct Case
    {
        const char* what;
        bool sideChainActive;
        bool automated;
    };

    const Case cases[] = { { "side chain off, nothing automated", false, false },
                           { "side chain on, nothing automated", true, false },
                           { "side chain off, volume automated", false, true },
                           { "side chain on, volume automated", true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto session = loadModule ({ "VST3", VYREQ_VST3_PATH });
        ASSERT_NE (session, nullptr);
        const Vst3Component wrapper (session->getInstance());
        ASSERT_TRUE (wrapper.isValid());
        auto& component = wrapper.get();
        FUnknownPtr<Vst::IAudioProcessor> processor (&component);
        ASSERT_TRUE (processor);

        const auto volume = (Vst::ParamID) dynamic_cast<juce::HostedAudioProcessorParameter&> (*session->getInstance().getParameters()[1])
                                .getParameterID().getLargeIntValue();

        ASSERT_EQ (component.activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultOk);
        ASSERT_EQ (component.activateBus (Vst::kAudio, Vst::kInput, 1, c.sideChainActive), kResultOk);
        ASSERT_EQ (component.activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
        ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (component.setActive (true), kResultOk);
        ASSERT_EQ (processor->setProcessing (true), kResultOk);

        Vst3StereoBuses buses (2, 512);

        Vst3ParameterChanges in, out;
        int allocations = 0;

        // The host's changes are put in place first: only the process call is counted. The first
        // blocks are left out, as a host's first calls may still settle the plug-in's state.
        for (int block = 0; block < 40; ++block)
        {
            in.clear();
            out.clear();
            if (c.automated)
                in.add (volume, 0.4 + 0.01 * (block % 10));

            auto data = buses.processData (512, Vst::kRealtime);
            data.inputParameterChanges = &in;
            data.outputParameterChanges = &out;

            const ScopedAllocationCount counted;
            ASSERT_EQ (processor->process (data), kResultTrue);
            if (block >= 8)
                allocations += counted.count();
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (processor->setProcessing (false), kResultOk);
        EXPECT_EQ (component.setActive (false), kResultOk);
    }
}
} // namespace
