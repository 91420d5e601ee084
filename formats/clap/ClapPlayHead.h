#pragma once

#include "ClapAbi.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vyrclap
{
/** The host's transport of the current block, as the processor's play head. Audio thread only. */
class ClapPlayHead final : public juce::AudioPlayHead
{
public:
    ClapPlayHead() = default;

    /** Takes the transport of the block about to run (null: the host runs free, no position). */
    void setTransport (const clap_event_transport_t* transport) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    const clap_event_transport_t* transport = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPlayHead)
};
}
