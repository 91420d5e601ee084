#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

/** The audio buses a host hands a VST3 component's process call: one or two stereo inputs (main,
    side chain) and one stereo output, backed by buffers of maxSamples samples. The buses point
    into the object: it stays where it was made. */
struct Vst3StereoBuses
{
    Vst3StereoBuses (int numInputBuses, int maxSamples)
        : input (2 * numInputBuses, maxSamples), output (2, maxSamples), numInputs (numInputBuses)
    {
        jassert (numInputBuses == 1 || numInputBuses == 2);
        input.clear();
        output.clear();
        for (int c = 0; c < input.getNumChannels(); ++c)
            inputChannels[c] = input.getWritePointer (c);
        for (int c = 0; c < 2; ++c)
            outputChannels[c] = output.getWritePointer (c);

        for (int b = 0; b < numInputs; ++b)
        {
            inputBuses[b].numChannels = 2;
            inputBuses[b].channelBuffers32 = inputChannels + 2 * b;
        }
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = outputChannels;
    }

    Vst3StereoBuses (const Vst3StereoBuses&) = delete;
    Vst3StereoBuses& operator= (const Vst3StereoBuses&) = delete;

    /** A 32-bit process call of numSamples samples over these buses, without parameter changes. */
    [[nodiscard]] Steinberg::Vst::ProcessData processData (int numSamples, Steinberg::int32 processMode)
    {
        Steinberg::Vst::ProcessData data {};
        data.processMode = processMode;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = numInputs;
        data.numOutputs = 1;
        data.inputs = inputBuses;
        data.outputs = &outputBus;
        return data;
    }

    juce::AudioBuffer<float> input, output; ///< input: two channels a bus, main first
    float* inputChannels[4] {};
    float* outputChannels[2] {};
    Steinberg::Vst::AudioBusBuffers inputBuses[2] {}, outputBus {};
    int numInputs;
};
