#pragma once

#include "PluginSession.h"

/** The plug-in's parameter list has the same order in every format: the global parameters, then
    each band's in a block of the same size. */
constexpr int numGlobalParameters = 22;
constexpr int numParametersPerBand = 23;

/** The plug-in's own parameters: the global ones, the 16 bands' and, after them, the processing
    mode; a VST3 host sees MIDI controller parameters after them. */
constexpr int numPluginParameters = 391;

/** The list index of the processing mode, which came after the bands so no earlier index moved. */
constexpr int processingParameterIndex = 390;

/** Offsets of a band's parameters inside its block. */
enum BandParameter
{
    typeParameter = 0, qParameter, gainParameter, frequencyParameter, octaveParameter, modeParameter, onParameter,
    enabledParameter, dynamicEnabledParameter, autoThresholdParameter, sideChainParameter, rangeParameter,
    thresholdParameter, attackParameter, releaseParameter
};

/** The list index of a band's parameter at an offset inside its block. */
inline int bandParameterIndex (int band, int offset) { return numGlobalParameters + band * numParametersPerBand + offset; }

inline juce::AudioProcessorParameter& bandParameter (vyrhost::PluginSession& session, int band, BandParameter which)
{
    return *session.getInstance().getParameters()[bandParameterIndex (band, (int) which)];
}

/** The plain ranges of the band parameters, as a user reads them on the plug-in's controls. */
inline float normalisedFrequency (float hz) { return juce::NormalisableRange<float> (10.0f, 30000.0f, 0.01f, 0.17236994f).convertTo0to1 (hz); }
inline float normalisedGain (float dB) { return juce::NormalisableRange<float> (-36.0f, 36.0f, 0.01f).convertTo0to1 (dB); }
inline float normalisedQ (float q) { return juce::NormalisableRange<float> (0.025f, 40.0f, 0.0001f, 0.18665241f).convertTo0to1 (q); }
inline float normalisedRange (float dB) { return juce::NormalisableRange<float> (-36.0f, 36.0f, 0.1f).convertTo0to1 (dB); }
inline float normalisedThreshold (float dB) { return dB * 0.01f + 1.0f; }
