#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

/** Sets random normalised values on every parameter but "bypass" (host index 0) from its own
    thread until destroyed, as a host's automation or control-surface thread does while audio runs:
    band types, slopes, modes, gains, frequencies, Qs, dynamics and the globals alike.
    A host queues changes for the next block (CLAP, VST3): a pause of some microseconds after each
    change keeps the queue finite, while still sending far more changes per block than any
    automation does. */
class ParameterStorm
{
public:
    /** leftAlone: host indices of parameters the storm does not touch; pause: the wait after each change. */
    explicit ParameterStorm (juce::AudioProcessor& processor, std::vector<int> leftAlone = {},
                             std::chrono::microseconds pause = std::chrono::microseconds (20))
        : parameters (processor.getParameters()),
          untouched (std::move (leftAlone)),
          pauseAfterChange (pause),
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
    const std::vector<int> untouched;
    const std::chrono::microseconds pauseAfterChange;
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
            const auto chosen = index (random);

            if (std::find (untouched.begin(), untouched.end(), chosen) != untouched.end())
                continue;

            parameters[chosen]->setValueNotifyingHost (value (random));
            ++changes;
            std::this_thread::sleep_for (pauseAfterChange);
        }
    }
};
