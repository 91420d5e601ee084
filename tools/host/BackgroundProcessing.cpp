/*
 * Runs a prepared plug-in instance on a worker thread, feeding it the same noise block over and
 * over and checking every output sample. The constructor prepares the instance before starting the
 * thread, and the destructor stops and joins before releasing resources, so processBlock never
 * runs on an unprepared instance. The counters are atomics read from the other thread.
 */
#include "BackgroundProcessing.h"

#include "TestSignals.h"

#include <cmath>
#include <iostream>

namespace vyrhost
{
BackgroundProcessing::BackgroundProcessing (juce::AudioPluginInstance& p, int size)
    : instance (p), blockSize (size)
{
    const auto numInputs = instance.getTotalNumInputChannels();
    const auto numOutputs = instance.getTotalNumOutputChannels();
    noise = *makeTestSignal ("noise:-12", juce::jmax (1, numInputs), blockSize, rate);
    block.setSize (juce::jmax (numInputs, numOutputs, 1), blockSize);

    instance.setNonRealtime (false);
    instance.setPlayConfigDetails (numInputs, numOutputs, rate, blockSize);
    instance.prepareToPlay (rate, blockSize);
    thread = std::thread ([this] { run(); });
}

BackgroundProcessing::~BackgroundProcessing()
{
    stop();
    instance.releaseResources();
    std::cout << "processed " << blocks << " blocks meanwhile" << std::endl;
}

long BackgroundProcessing::stop()
{
    running = false;

    if (thread.joinable())
        thread.join();

    return blocks;
}

void BackgroundProcessing::run()
{
    juce::MidiBuffer midi;

    while (running)
    {
        block.clear();

        // Only noise's channels are filled; with 0 inputs and 2 outputs, channel 0 gets noise and
        // channel 1 stays zero from the clear.
        for (int ch = 0; ch < noise.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, noise, ch, 0, blockSize);

        instance.processBlock (block, midi);
        midi.clear();

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (block.getSample (ch, i)))
                    finite = false;

        ++blocks;
    }
}
} // namespace vyrhost
