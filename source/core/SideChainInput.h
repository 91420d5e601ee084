#pragma once

namespace juce { class AudioProcessor; }

/** Side-chain channel pointers of the current block; both null when there is no side-chain signal.
    Written and read only on the audio thread. */
struct SideChainInput
{
    juce::AudioProcessor* processor = nullptr; ///< observer: the processor whose buses it inspects
    float* left = nullptr;
    float* right = nullptr;
};
