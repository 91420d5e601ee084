#pragma once

#include "Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** Turns MIDI controller messages into parameter changes through the MIDI map.

    The audio thread walks each block's events sample by sample (beginBlock, then processSample for
    every sample index) and hands the resulting changes to the message thread through a
    preallocated single-producer single-consumer queue, which the timer drains: every 20 ms while
    blocks arrive, every 100 ms while the host processes none (nothing can be queued then, and an
    idle instance should not wake its host fifty times a second). When the host renders offline
    the changes are applied at once on the audio thread instead.

    The queue never blocks and never grows. A change that does not fit goes to a table holding the
    latest change per parameter. Every change carries a sequence number and the timer never applies
    a change older than the last one it applied to that parameter, so whatever the interleaving of
    queue and table, each parameter ends at the last value sent.
*/
class VyrMidiProcessorBase : public juce::Timer
{
public:
    /** Parameter changes the queue holds before the latest-value table takes over. */
    static constexpr int queueCapacity = 1024;
    static constexpr int timerIntervalMs = 20;
    static constexpr int idleTimerIntervalMs = 100;

    /** params must outlive this object. Allocates the queue; start the timer afterwards. */
    explicit VyrMidiProcessorBase (Params& params);
    ~VyrMidiProcessorBase() override;

    //==============================================================================
    /** Points the cursor at the block's first event. midi must stay unchanged until the block's last
        processSample(). Audio thread. */
    void beginBlock (const juce::MidiBuffer& midi) noexcept;

    /** Handles every event of the block positioned at or before sampleIndex, in buffer order; call for
        the block's sample indices in ascending order. Audio thread, allocation-free. */
    void processSample (int sampleIndex, bool renderingOffline) noexcept
    {
        while (hasPendingEvent && pendingEventPosition <= sampleIndex)
            handleNextEvent (renderingOffline);
    }

    /** Applies the queued changes in arrival order, then any latest values kept from an overflow.
        An open editor calls it from its own tick, with this timer stopped. Message thread. */
    void applyQueuedChanges();
    /** applyQueuedChanges(), then paces the timer by whether blocks arrived since the last call.
        Message thread. */
    void timerCallback() override;

    /** A state or preset load is beginning: the changes sent so far are dropped instead of being
        applied over the values it loads, which is what applying them first would have left. Changes
        sent from now on are applied as usual. Any thread. */
    void supersedeQueuedChanges() noexcept;

private:
    struct ParameterChange
    {
        int parameterIndex = 0;
        int controllerValue = 0; ///< 0..127
        uint64_t sequence = 0;   ///< 1, 2, 3... in the order the changes were sent
    };

    /** Where a band parameter moves to under "edit selected": the position of the same parameter
        of every band. A band gain moves the slope of a band type without gain instead. */
    struct BandSiblings
    {
        bool isBandParameter = false;
        bool isGain = false;
        std::array<int, Params::numBands> ofBand {};
    };

    void handleNextEvent (bool renderingOffline) noexcept;
    void fetchNextEvent() noexcept;
    void handleControlChange (int controller, int controllerValue, bool renderingOffline) noexcept;
    [[nodiscard]] int retargetToSelectedBand (int parameterIndex) const noexcept;
    void enqueue (ParameterChange change) noexcept;
    void applyOverflow();
    void apply (const ParameterChange& change);
    static void setParameter (juce::RangedAudioParameter& parameter, int controllerValue);
    void buildBandTables();

    //==============================================================================
    Params& params;
    VyrMidiMap& midiMap;

    /** Indexed by parameter position; fixed after construction. */
    std::vector<BandSiblings> bandSiblings;
    std::array<int, Params::numBands> bandTypeParameters {};
    std::array<int, Params::numBands> bandOctaveParameters {};

    /** Audio thread: blocks begun so far (wraps around). Message thread: the count at the last tick. */
    std::atomic<uint32_t> blocksBegun { 0 };
    uint32_t blocksSeen = 0;

    // Cursor over the current block's events; valid only during one processBlock call.
    bool hasPendingEvent = false;
    int pendingEventPosition = 0;
    juce::MidiMessageMetadata pendingMessage;
    juce::MidiBufferIterator blockEvents, blockEventsEnd;

    juce::AbstractFifo fifo { queueCapacity };
    std::vector<ParameterChange> queue;
    /** Written by the audio thread: sequence number of the last change sent. */
    std::atomic<uint64_t> lastSequence { 0 };
    /** Changes up to this sequence number were sent before the latest load began. */
    std::atomic<uint64_t> supersededSequence { 0 };
    /** Per parameter position, the latest change that did not fit into the queue, packed as
        sequence << 8 | controller value; 0 = none. */
    std::unique_ptr<std::atomic<uint64_t>[]> overflowChanges;
    std::atomic<bool> overflowPending { false };
    /** Message thread: per parameter position, the sequence number of the change the timer applied
        last. Offline changes bypass it: they are applied on the audio thread as they arrive. */
    std::vector<uint64_t> appliedSequences;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrMidiProcessorBase)
};
