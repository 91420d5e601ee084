#include "BuiltModules.h"
#include "TestSignals.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace
{
class ConcurrentUseTest : public testing::TestWithParam<BuiltModule> {};

/** Sets random normalised values on every parameter but "bypass" (host index 0) from its own
    thread until destroyed, as a host's automation or control-surface thread does while audio runs:
    band types, slopes, modes, gains, frequencies, Qs, dynamics and the globals alike.
    A host queues changes for the next block (CLAP, VST3): a pause of some microseconds after each
    change keeps the queue finite, while still sending far more changes per block than any
    automation does. */
class ParameterStorm
{
public:
    explicit ParameterStorm (juce::AudioProcessor& processor)
        : parameters (processor.getParameters()),
          thread ([this] { run(); })
    {
    }

    ~ParameterStorm()
    {
        stop();
    }

    /** The number of values set so far. */
    [[nodiscard]] long getChanges() const noexcept { return changes; }

    /** Ends the storm; returns the number of values set. */
    long stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();

        return changes;
    }

private:
    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    std::atomic<bool> running { true };
    std::atomic<long> changes { 0 };
    std::thread thread;

    void run()
    {
        std::mt19937 random (1234);
        std::uniform_int_distribution<int> index (1, parameters.size() - 1);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);

        while (running)
        {
            parameters[index (random)]->setValueNotifyingHost (value (random));
            ++changes;
            std::this_thread::sleep_for (std::chrono::microseconds (20));
        }
    }
};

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
