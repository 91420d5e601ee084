/*
 * Builds a juce::AudioBuffer whose channel pointers point into the host's CLAP port buffers, so
 * processBlock sees one contiguous channel list. prepare() maps each JUCE channel index to the
 * host input and output port and channel that feed it, and sizes scratch memory; it must run
 * before map(). map() then runs per sub-block: it picks each channel's destination, gathers the
 * inputs (protecting those an in-place copy would clobber), copies them in and returns the shared
 * buffer. finish() afterwards silences the host outputs that the mapping left untouched.
 */
#include "ClapBufferMapper.h"

#include "ClapPortLayouts.h"

#include <algorithm>

namespace vyrclap
{
void ClapBufferMapper::prepare (const juce::AudioProcessor& processor, int maxFrames)
{
    // The JUCE buffer is as wide as the larger side, so a channel index can carry an input, an
    // output or both.
    const auto numChannels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    // Routes are rebuilt from scratch, so a channel that no port claims keeps -1 on that side and
    // maps to nothing in map().
    routes.assign ((size_t) numChannels, {});

    for (const auto isInput : { true, false })
    {
        const auto ports = ClapPortLayouts::portCount (processor, isInput);

        for (uint32_t port = 0; port < ports; ++port)
        {
            const auto busIndex = ClapPortLayouts::busIndexOfPort (processor, isInput, port);
            const auto* bus = processor.getBus (isInput, busIndex);

            for (int ch = 0; ch < bus->getNumberOfChannels(); ++ch)
            {
                // Input and output ports write to the same route when they share a JUCE channel
                // index, which is how in-place pairs are found later.
                auto& route = routes[(size_t) processor.getChannelIndexInProcessBlockBuffer (isInput, busIndex, ch)];
                (isInput ? route.inPort : route.outPort) = (int) port;
                (isInput ? route.inChannel : route.outChannel) = ch;
            }
        }
    }

    // Two channels of scratch per JUCE channel: one for channels the host does not provide, one to
    // hold inputs while in-place buffers are reshuffled.
    scratch.setSize (numChannels * 2, juce::jmax (1, maxFrames), false, true, false);
    channels.assign ((size_t) numChannels, nullptr);
    sources.assign ((size_t) numChannels, nullptr);
    buffer.setSize (numChannels, 0);
    // Kept for numOutputChannels(); a caller can hand it to finish() as the count of port-0
    // channels already produced.
    mainOutputChannels = (uint32_t) processor.getMainBusNumOutputChannels();
}

juce::AudioBuffer<float>& ClapBufferMapper::map (const clap_process_t& process, uint32_t offset, uint32_t length) noexcept
{
    // The buffer width fixed by prepare(); map() does no allocation and relies on that sizing.
    const auto numChannels = (int) routes.size();
    const auto samples = (int) length;
    jassert (samples <= scratch.getNumSamples());

    for (int c = 0; c < numChannels; ++c)
    {
        const auto& route = routes[(size_t) c];
        auto* out = hostChannel (process.audio_outputs, process.audio_outputs_count, route.outPort, route.outChannel);
        auto* in = hostChannel (process.audio_inputs, process.audio_inputs_count,
                                route.inPort, route.inChannel);

        // Output-less channels (for example a side-chain input) are processed in the first half of
        // scratch, so host input memory is never written.
        channels[(size_t) c] = out != nullptr ? out + offset : scratch.getWritePointer (c);
        sources[(size_t) c] = in != nullptr ? in + offset : nullptr;

        // A constant input only promises its first sample: spread it over the block.
        if (in != nullptr && isConstant (process.audio_inputs, process.audio_inputs_count, route.inPort, route.inChannel))
        {
            auto* held = scratch.getWritePointer (numChannels + c);
            // Reads in[0], not in[offset]: a constant channel has one valid value for the whole
            // block.
            std::fill (held, held + samples, in[0]);
            sources[(size_t) c] = held;
        }
    }

    // If any input is about to be overwritten by another channel's copy (an odd in-place pairing),
    // take all inputs aside first.
    const auto overwritten = [&] (const float* source, int self)
    {
        for (int c = 0; c < numChannels; ++c)
            if (c != self && channels[(size_t) c] == source)
                return true;
        return false;
    };

    for (int c = 0; c < numChannels; ++c)
    {
        // Example: if input channel 0 shares memory with output channel 1, copying channel 1 first
        // would destroy channel 0's input, so it is moved to scratch.
        if (sources[(size_t) c] != nullptr && overwritten (sources[(size_t) c], c))
        {
            auto* held = scratch.getWritePointer (numChannels + c);
            // A constant input already sits in its held slot and needs no second copy.
            if (held != sources[(size_t) c])
                std::copy (sources[(size_t) c], sources[(size_t) c] + samples, held);
            sources[(size_t) c] = held;
        }
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto* destination = channels[(size_t) c];
        const auto* source = sources[(size_t) c];

        // A channel with no host input starts silent rather than holding whatever the output
        // memory last contained.
        if (source == nullptr)
            std::fill (destination, destination + samples, 0.0f);
        else if (source != destination)
            std::copy (source, source + samples, destination);
    }

    buffer.setDataToReferTo (channels.data(), numChannels, samples);
    return buffer;
}

void ClapBufferMapper::finish (const clap_process_t& process, uint32_t mappedOutputChannels) noexcept
{
    for (uint32_t port = 0; port < process.audio_outputs_count; ++port)
    {
        auto& output = process.audio_outputs[port];
        output.constant_mask = 0;

        // Channels beyond the layout (a host that ignored the announced ports) carry silence.
        const auto first = port == 0 ? mappedOutputChannels : 0u;

        if (output.data32 != nullptr)
            for (auto ch = first; ch < output.channel_count; ++ch)
                if (output.data32[ch] != nullptr)
                    std::fill (output.data32[ch], output.data32[ch] + process.frames_count, 0.0f);
    }
}

float* ClapBufferMapper::hostChannel (const clap_audio_buffer_t* ports, uint32_t portCount, int port, int channel) noexcept
{
    // Unset routes carry -1, which this returns as nullptr.
    if (ports == nullptr || port < 0 || (uint32_t) port >= portCount)
        return nullptr;

    const auto& buffers = ports[port];
    // A channel of -1 becomes a huge unsigned value here, so it fails the bound.
    return buffers.data32 != nullptr && (uint32_t) channel < buffers.channel_count ? buffers.data32[channel] : nullptr;
}

bool ClapBufferMapper::isConstant (const clap_audio_buffer_t* ports, uint32_t portCount, int port, int channel) noexcept
{
    // The limit of 64 keeps the shift inside the 64-bit constant_mask.
    return ports != nullptr && port >= 0 && (uint32_t) port < portCount && channel < 64
           && (ports[port].constant_mask & (uint64_t (1) << channel)) != 0;
}
}
