#pragma once

#include "engine/ProcessingMode.h"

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

    /** Takes sampleRate (Hz) as the rate the latencies are worked out at, unless it is no real
        rate (100 Hz or less), and reports the current mode's latency. Message thread or the host's
        preparing thread. */
    void prepare (double sampleRate);

    //==============================================================================
    /** The rate (Hz) the latencies are worked out at and the linear-phase filters are built for:
        the last one prepared, or before the first 44.1 kHz, the rate a host that asks that early
        is told the latency at. A rate the host switches to without preparing again changes
        neither. Any thread. */
    [[nodiscard]] double getSampleRate() const noexcept { return preparedRate.load(); }

    /** The delay mode adds at getSampleRate(), in samples: what the host is told while mode is
        the current one. Any thread. */
    [[nodiscard]] int getLatencySamples (ProcessingMode::Mode mode) const noexcept;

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
