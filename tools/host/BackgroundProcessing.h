#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace vyrhost
{
/** Keeps a prepared instance processing noise on a thread of its own, block after block as fast as
    it will go, for as long as it exists: as in a DAW that is playing while the host does other
    things with the instance. Remembers whether every output sample was finite. */
class BackgroundProcessing
{
public:
    /** Prepares instance at 48 kHz for blocks of blockSize samples and starts processing. */
    explicit BackgroundProcessing (juce::AudioPluginInstance& instance, int blockSize = 512);
    /** Stops, releases the instance's resources and prints the number of blocks processed. */
    ~BackgroundProcessing();

    /** Ends the processing (the instance stays prepared); returns the number of blocks processed. */
    long stop();

    /** Every output sample so far was finite. */
    [[nodiscard]] bool allFinite() const noexcept { return finite; }

    static constexpr double rate = 48000.0;

private:
    juce::AudioPluginInstance& instance;
    const int blockSize;
    juce::AudioBuffer<float> noise, block;
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;

    void run();
};
} // namespace vyrhost
