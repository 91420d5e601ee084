#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace vyrhost
{
/** Builds a test signal from a text such as "sine:1000:-6" (Hz, dBFS), "noise:-12" (seeded white
    noise, dBFS, independent per channel), "impulse", "silence" or "sweep:20:20000:-6" (log sweep).
    Returns nothing for an unknown text. */
std::optional<juce::AudioBuffer<float>> makeTestSignal (const juce::String& description, int numChannels, int numSamples, double sampleRate);

/** Reads a WAV file into a buffer; nothing when it can't be read. */
std::optional<juce::AudioBuffer<float>> readAudioFile (const juce::File& file, double& sampleRate);

/** Writes 32-bit float WAV. */
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);
}
