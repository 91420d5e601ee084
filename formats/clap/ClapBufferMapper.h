#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vyrclap
{
/** Lays the host's port buffers out as the one JUCE buffer processBlock expects.

    JUCE numbers the channels of all enabled input buses one after the other, and the channels of
    the output buses the same way over the same buffer: channel c starts as input channel c and
    ends as output channel c. Channels that are outputs live directly in the host's output memory
    (no copy back); inputs are copied in unless the host processes in place; channels that are only
    inputs (the side chain) get scratch memory so the host's input buffers are never written.

    prepare() allocates on the main thread; map() and finish() never allocate. */
class ClapBufferMapper
{
public:
    ClapBufferMapper() = default;

    /** Builds the routing of the processor's current layout for blocks of up to maxFrames. */
    void prepare (const juce::AudioProcessor& processor, int maxFrames);

    /** The JUCE buffer for frames [offset, offset + length) of the host's block; length <= maxFrames. */
    juce::AudioBuffer<float>& map (const clap_process_t& process, uint32_t offset, uint32_t length) noexcept;

    /** Silences host output channels the processor does not produce and clears constant flags. */
    static void finish (const clap_process_t& process, uint32_t mappedOutputChannels) noexcept;

    [[nodiscard]] uint32_t numOutputChannels() const noexcept { return mainOutputChannels; }

private:
    struct Route
    {
        int inPort = -1, inChannel = -1;    // host input feeding this channel, if any
        int outPort = -1, outChannel = -1;  // host output this channel ends in, if any
    };

    static float* hostChannel (const clap_audio_buffer_t* ports, uint32_t portCount, int port, int channel) noexcept;
    [[nodiscard]] static bool isConstant (const clap_audio_buffer_t* ports, uint32_t portCount, int port, int channel) noexcept;

    std::vector<Route> routes;
    juce::AudioBuffer<float> scratch;
    std::vector<float*> channels;
    std::vector<const float*> sources;
    juce::AudioBuffer<float> buffer;
    uint32_t mainOutputChannels = 0;
};
}
