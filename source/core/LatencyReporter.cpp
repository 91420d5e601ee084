/*
 * Keeps the host's latency in step with the processing mode. Prepare calls and mode changes made
 * on the message thread report at once. Changes made on other threads set a flag, which the 30 Hz
 * timer clears before it reports.
 */
#include "LatencyReporter.h"

#include "Params.h"

LatencyReporter::LatencyReporter (juce::AudioProcessor& p, Params& ps)
    : processor (p), params (ps)
{
    params.treeState.addParameterListener (params.paramProcessing, this);
    startTimerHz (30);
}

LatencyReporter::~LatencyReporter()
{
    params.treeState.removeParameterListener (params.paramProcessing, this);
    stopTimer();
}

void LatencyReporter::prepare (double sampleRate)
{
    // Rates of 100 Hz or less keep the previous rate: a host preparing at 0 leaves 44100.
    if (sampleRate > 100.0)
        preparedRate.store (sampleRate);

    report();
}

int LatencyReporter::getLatencySamples (ProcessingMode::Mode mode) const noexcept
{
    return ProcessingMode::latencySamples (mode, getSampleRate());
}

void LatencyReporter::parameterChanged (const juce::String&, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        report();
    else
        changePending.store (true);
}

void LatencyReporter::timerCallback()
{
    if (changePending.exchange (false))
        report();
}

void LatencyReporter::report()
{
    processor.setLatencySamples (getLatencySamples (params.processingMode()));
}
