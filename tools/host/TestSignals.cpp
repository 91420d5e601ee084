/*
 * Builds test signals from text such as "kind:field:field" and reads and writes the WAV files that
 * the host processes and compares. makeTestSignal returns nullopt for an unknown kind, which lets
 * a caller fall back to treating the text as a file path. readAudioFile reports the file's rate
 * through its reference argument, and writeAudioFile writes 32-bit WAV.
 */
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vyrhost
{
std::optional<juce::AudioBuffer<float>> makeTestSignal (const juce::String& description, int numChannels, int numSamples, double sampleRate)
{
    // "sine:440:-3" splits into "sine", "440" and "-3"; a field that is absent takes its fallback,
    // so plain "sine" is 1 kHz at -6 dB.
    const auto fields = juce::StringArray::fromTokens (description, ":", "");
    const auto kind = fields[0];
    const auto number = [&fields] (int index, double fallback)
    {
        return fields.size() > index ? fields[index].getDoubleValue() : fallback;
    };

    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

    if (kind == "silence")
        return buffer;

    // A single full-scale sample at position 0 on each channel, with silence after it.
    if (kind == "impulse")
    {
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, 0, 1.0f);
        return buffer;
    }

    if (kind == "sine")
    {
        const auto frequency = number (1, 1000.0);
        const auto gain = juce::Decibels::decibelsToGain (number (2, -6.0));
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, (float) (gain * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate)));
        return buffer;
    }

    if (kind == "noise")
    {
        const auto gain = (float) juce::Decibels::decibelsToGain (number (1, -12.0));
        // The fixed seed makes the noise identical on every run, while the sequence continues from
        // one channel to the next, so the channels differ from each other.
        juce::Random random (0x5eed);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, gain * (2.0f * random.nextFloat() - 1.0f));
        return buffer;
    }

    if (kind == "sweep")
    {
        const auto f0 = number (1, 20.0);
        const auto f1 = number (2, 20000.0);
        const auto gain = juce::Decibels::decibelsToGain (number (3, -6.0));
        const auto duration = numSamples / sampleRate;
        // Exponential sweep: the instantaneous frequency f0 * exp (t / duration * k) runs from f0
        // at the start to f1 at the end, and the phase is its integral; 20 Hz to 20 kHz gives k =
        // ln 1000, about 6.91.
        const auto k = std::log (f1 / f0);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / sampleRate;
            const auto phase = juce::MathConstants<double>::twoPi * f0 * duration / k * (std::exp (t / duration * k) - 1.0);
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.setSample (ch, i, (float) (gain * std::sin (phase)));
        }
        return buffer;
    }

    return std::nullopt;
}

std::optional<juce::AudioBuffer<float>> readAudioFile (const juce::File& file, double& sampleRate)
{
    // A missing or unreadable file has no stream, which the reader must not be handed.
    auto stream = file.createInputStream();

    if (stream == nullptr)
        return std::nullopt;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    // AudioBuffer sizes are int, so a longer file is rejected rather than truncated.
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
        return std::nullopt;

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    // The file's own rate replaces whatever the caller passed in.
    sampleRate = reader->sampleRate;
    return buffer;
}

bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // The old file is deleted first, so the new data starts an empty file instead of being added
    // to what was already there.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    // 32 bits per sample, with no metadata.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
        return false;

    // The writer now owns the stream, so it is released only after the writer exists; if creation
    // fails, the unique_ptr still deletes the stream.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
}
