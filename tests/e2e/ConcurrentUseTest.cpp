#include "BuiltModules.h"
#include "ParameterStorm.h"
#include "TestSignals.h"

#include <cmath>

namespace
{
class ConcurrentUseTest : public testing::TestWithParam<BuiltModule> {};

TEST_P (ConcurrentUseTest, ParameterChangesFromAnotherThreadWhileProcessing)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    auto& instance = session->getInstance();
    ASSERT_GT (instance.getParameters().size(), 1);

    constexpr double rate = 48000.0;
    constexpr int maxBlock = 512;
    const std::vector<int> blockSizes { 64, 512, 1 };
    const auto numInputs = instance.getTotalNumInputChannels();
    const auto numOutputs = instance.getTotalNumOutputChannels();
    const auto input = vyrhost::makeTestSignal ("noise:-12", juce::jmax (1, numInputs), (int) rate * 2, rate);
    ASSERT_TRUE (input.has_value());

    instance.setNonRealtime (false);
    instance.setPlayConfigDetails (numInputs, numOutputs, rate, maxBlock);
    instance.prepareToPlay (rate, maxBlock);

    juce::AudioBuffer<float> block (juce::jmax (numInputs, numOutputs, 1), maxBlock);
    juce::MidiBuffer midi;
    juce::String firstFault;
    long changes = 0;
    {
        ParameterStorm storm (instance);

        // Random settings may stack sixteen bands of +36 dB at one frequency on +12 dB of volume:
        // no level bound holds for every setting, but a sample that is not finite is always a fault.
        // The noise runs at least once and repeats until the other thread has made enough changes
        // to overlap many blocks, however fast either side is.
        constexpr long wantedChanges = 10000;

        for (int start = 0, blockIndex = 0, pass = 0; firstFault.isEmpty() && (pass == 0 || storm.getChanges() < wantedChanges); ++blockIndex)
        {
            if (start == input->getNumSamples())
            {
                start = 0;
                ++pass;
            }

            const auto length = juce::jmin (blockSizes[(size_t) blockIndex % blockSizes.size()], input->getNumSamples() - start);
            block.setSize (block.getNumChannels(), length, false, false, true);
            block.clear();

            for (int ch = 0; ch < numInputs; ++ch)
                block.copyFrom (ch, 0, *input, ch, start, length);

            instance.processBlock (block, midi);
            midi.clear();

            for (int ch = 0; ch < numOutputs && firstFault.isEmpty(); ++ch)
                for (int i = 0; i < length; ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                    {
                        firstFault = "pass " + juce::String (pass) + " channel " + juce::String (ch) + " sample " + juce::String (start + i)
                                   + ": " + juce::String (block.getSample (ch, i));
                        break;
                    }

            start += length;
        }

        changes = storm.stop();
    }

    instance.releaseResources();

    EXPECT_TRUE (firstFault.isEmpty()) << firstFault;
    EXPECT_GT (changes, 0) << "the parameter thread never ran";
}

INSTANTIATE_TEST_SUITE_P (Modules, ConcurrentUseTest, testing::ValuesIn (builtModules()), moduleName);
}
