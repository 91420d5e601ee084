/*
 * Turns the host transport pointer stored for the current block into JUCE's PositionInfo on
 * request. Only the pointer is kept and the host's record is read lazily. setTransport() must
 * therefore run before the processor asks for the position in that block.
 */
#include "ClapPlayHead.h"

namespace vyrclap
{
void ClapPlayHead::setTransport (const clap_event_transport_t* t) noexcept
{
    transport = t;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ClapPlayHead::getPosition() const
{
    // No transport means no position at all: an empty Optional.
    if (transport == nullptr)
        return {};

    const auto& t = *transport;
    // CLAP stores beats and seconds as fixed-point integers scaled by these factors; dividing
    // yields JUCE's double values.
    const auto beats = [] (clap_beattime time) { return (double) time / (double) CLAP_BEATTIME_FACTOR; };
    const auto seconds = [] (clap_sectime time) { return (double) time / (double) CLAP_SECTIME_FACTOR; };

    PositionInfo info;
    info.setIsPlaying ((t.flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    info.setIsRecording ((t.flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    info.setIsLooping ((t.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);

    // Each field is set only when its flag says the host filled it; the other fields stay unset in
    // PositionInfo.
    if ((t.flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
        info.setBpm (t.tempo);

    if ((t.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
        info.setTimeSignature (TimeSignature { (int) t.tsig_num, (int) t.tsig_denom });

    if ((t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        info.setPpqPosition (beats (t.song_pos_beats));
        info.setPpqPositionOfLastBarStart (beats (t.bar_start));
        info.setBarCount (t.bar_number);

        // Loop points need both an active loop and the beat timeline, because they are given in
        // beats.
        if ((t.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0)
            info.setLoopPoints (LoopPoints { beats (t.loop_start_beats), beats (t.loop_end_beats) });
    }

    if ((t.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
        info.setTimeInSeconds (seconds (t.song_pos_seconds));

    return info;
}
}
