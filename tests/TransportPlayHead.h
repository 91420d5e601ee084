#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A host transport that only starts and stops: the processor resets its engine when play starts. */
struct TransportPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }

    bool playing = false;
};
