#include "LatencyReporter.h"

#include "Params.h"
#include "engine/ProcessingMode.h"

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
    if (sampleRate > 100.0)
        preparedRate.store (sampleRate);

    report();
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
    processor.setLatencySamples (ProcessingMode::latencySamples (params.processingMode(), preparedRate.load()));
}
