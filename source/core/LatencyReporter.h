#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class Params;

/** Tells the host the latency of the processing mode: at prepare time for the new rate, and
    whenever the mode changes. The framework's format clients pass a latency change on to the host
    (a restart, or a latency port) and expect it from the message thread; a change made on another
    thread (automation on the audio thread, a host's state restore) only raises a flag, which a
    timer on the message thread picks up: posting a message from the audio thread would take the
    message queue's lock there.
*/
class LatencyReporter final : private juce::AudioProcessorValueTreeState::Listener,
                              private juce::Timer
{
public:
    /** Both must outlive the reporter. */
    LatencyReporter (juce::AudioProcessor& processor, Params& params);
    ~LatencyReporter() override;

    /** Reports the latency of the current mode at sampleRate (Hz), and keeps the rate for later
        mode changes. Message thread or the host's preparing thread. */
    void prepare (double sampleRate);

private:
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void timerCallback() override;
    void report();

    juce::AudioProcessor& processor;
    Params& params;
    std::atomic<double> preparedRate { 44100.0 };
    std::atomic<bool> changePending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatencyReporter)
};
