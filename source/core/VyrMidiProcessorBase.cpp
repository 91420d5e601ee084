/*
 * Turns incoming MIDI control changes into host parameter changes. The audio thread walks a block
 * with beginBlock and handleNextEvent, maps each control change through the MIDI map and may
 * retarget it to the selected band. Offline, it sets the parameter at once; otherwise it pushes
 * the change into a FIFO, or into a per-parameter overflow table when the FIFO is full. The timer
 * callback drains both. It applies a change only if its sequence number is newer than the last one
 * applied to that parameter and newer than any supersede mark. Band lookup tables built at
 * construction keep string work off the audio thread.
 */
#include "VyrMidiProcessorBase.h"

#include "EqSetting.h"
#include "VyrEqStateHandler.h"

VyrMidiProcessorBase::VyrMidiProcessorBase (Params& p)
    : params (p),
      midiMap (p.midiMap),
      queue ((size_t) queueCapacity),
      overflowChanges (std::make_unique<std::atomic<uint64_t>[]> ((size_t) midiMap.getNumParameters())),
      appliedSequences ((size_t) midiMap.getNumParameters(), 0)
{
    // Zero marks an empty entry for applyOverflow.
    for (int i = 0; i < midiMap.getNumParameters(); ++i)
        overflowChanges[(size_t) i].store (0, std::memory_order_relaxed);

    buildBandTables();
}

VyrMidiProcessorBase::~VyrMidiProcessorBase()
{
    stopTimer();
}

void VyrMidiProcessorBase::buildBandTables()
{
    for (int band = 0; band < Params::numBands; ++band)
    {
        const auto prefix = VyrEqStateHandler::getBandPrefix (band);
        // A missing ID gives noParameter. getParameter then returns nullptr, so a retargeted
        // change for that band is dropped.
        bandTypeParameters[(size_t) band] = midiMap.indexOf (prefix + VyrEqStateHandler::paramBandType);
        bandOctaveParameters[(size_t) band] = midiMap.indexOf (prefix + VyrEqStateHandler::paramBandOctave);
    }

    bandSiblings.resize ((size_t) midiMap.getNumParameters());

    for (int index = 0; index < midiMap.getNumParameters(); ++index)
    {
        const auto id = midiMap.getParameter (index)->getParameterID();

        if (! VyrEqStateHandler::isBandParameterId (id))
            continue;

        auto& siblings = bandSiblings[(size_t) index];
        // The first four characters are the band prefix, so for "Eq07BandQ" the suffix is "BandQ",
        // and ofBand[2] becomes the position of "Eq02BandQ".
        const auto suffix = id.substring (4);
        siblings.isBandParameter = true;
        // True for any band ID that contains "BandGain".
        siblings.isGain = id.contains (VyrEqStateHandler::paramBandGain);

        for (int band = 0; band < Params::numBands; ++band)
            siblings.ofBand[(size_t) band] = midiMap.indexOf (VyrEqStateHandler::getBandPrefix (band) + suffix);
    }
}

//==============================================================================
void VyrMidiProcessorBase::beginBlock (const juce::MidiBuffer& midi) noexcept
{
    // Lets the timer tell whether blocks are still arriving.
    blocksBegun.fetch_add (1, std::memory_order_relaxed);
    blockEvents = midi.cbegin();
    blockEventsEnd = midi.cend();
    // Primes pendingMessage with the block's first event, or clears hasPendingEvent when the block
    // is empty.
    fetchNextEvent();
}

void VyrMidiProcessorBase::fetchNextEvent() noexcept
{
    hasPendingEvent = blockEvents != blockEventsEnd;

    if (! hasPendingEvent)
        return;

    // A view into the host's buffer, not a copy: copying a long (SysEx) event would allocate.
    pendingMessage = *blockEvents;
    pendingEventPosition = pendingMessage.samplePosition;
    ++blockEvents;
}

void VyrMidiProcessorBase::handleNextEvent (bool renderingOffline) noexcept
{
    // Copied before fetchNextEvent overwrites pendingMessage with the following event.
    const auto current = pendingMessage;
    fetchNextEvent();

    // Control change on any channel; notes, program changes, pitch bend and the rest are ignored,
    // and so is a truncated control change.
    if (current.numBytes >= 3 && (current.data[0] & 0xf0) == 0xb0)
        handleControlChange (current.data[1], current.data[2], renderingOffline);
}

void VyrMidiProcessorBase::handleControlChange (int controller, int controllerValue, bool renderingOffline) noexcept
{
    if (! VyrMidiMap::isController (controller))
        return;

    // Learning runs before the lookup, so a controller learned now drives its target from this
    // same event.
    midiMap.learn (controller);

    auto index = midiMap.getParameterIndex (controller);

    if (index == VyrMidiMap::noParameter)
        return;

    if (params.editSelected.load (std::memory_order_relaxed))
        index = retargetToSelectedBand (index);

    auto* parameter = midiMap.getParameter (index);

    if (parameter == nullptr)
        return;

    // Data bytes are 7-bit; a malformed larger one must not push the value past 1.
    const auto sequence = lastSequence.load (std::memory_order_relaxed) + 1;
    lastSequence.store (sequence, std::memory_order_relaxed);
    const ParameterChange change { index, juce::jmin (controllerValue, 127), sequence };

    // Offline, the change is set at once on this thread, bypassing the queue and the sequence
    // checks.
    if (renderingOffline)
        setParameter (*parameter, change.controllerValue);
    else
        enqueue (change);
}

int VyrMidiProcessorBase::retargetToSelectedBand (int parameterIndex) const noexcept
{
    const auto& siblings = bandSiblings[(size_t) parameterIndex];

    if (! siblings.isBandParameter)
        return parameterIndex;

    // The selected band is clamped to 0..numBands-1, so it always indexes the tables.
    const auto band = (size_t) juce::jlimit (0, Params::numBands - 1, params.selectedBand.load (std::memory_order_relaxed));

    if (siblings.isGain)
    {
        // A gain controller moves the slope of a selected band whose type has no gain.
        if (const auto* typeParameter = midiMap.getParameter (bandTypeParameters[band]))
        {
            // getValue is normalised; convertFrom0to1 gives the plain type number to compare with
            // EqSetting's types.
            const auto type = juce::roundToInt (typeParameter->convertFrom0to1 (typeParameter->getValue()));

            if (type == EqSetting::LowPass || type == EqSetting::HighPass || type == EqSetting::BandPass)
                return bandOctaveParameters[band];
        }
    }

    // For example, a controller mapped to "Eq02BandQ" drives "Eq05BandQ" while band 5 is selected.
    return siblings.ofBand[band];
}

//==============================================================================
void VyrMidiProcessorBase::enqueue (ParameterChange change) noexcept
{
    if (fifo.getFreeSpace() > 0)
    {
        fifo.write (1).forEach ([this, change] (int slot) { queue[(size_t) slot] = change; });
        return;
    }

    // When the FIFO is full, only the latest change per parameter is kept. The sequence goes above
    // 8 bits and the value, capped at 127, into the low byte: sequence 300 with value 64 packs to
    // 76864.
    overflowChanges[(size_t) change.parameterIndex].store ((change.sequence << 8) | (uint64_t) change.controllerValue,
                                                           std::memory_order_relaxed);
    // Release, so that the timer's exchange also sees the entry stored above.
    overflowPending.store (true, std::memory_order_release);
}

void VyrMidiProcessorBase::applyQueuedChanges()
{
    // Queued changes are applied before the overflow table, so apply's per-parameter check drops
    // any overflow entry older than one taken from the queue.
    fifo.read (fifo.getNumReady()).forEach ([this] (int slot) { apply (queue[(size_t) slot]); });

    if (overflowPending.exchange (false, std::memory_order_acq_rel))
        applyOverflow();
}

void VyrMidiProcessorBase::timerCallback()
{
    applyQueuedChanges();

    // A change queued by a block that begins after this call waits at most one idle interval.
    const auto blocks = blocksBegun.load (std::memory_order_relaxed);
    // The timer runs at the fast interval while blocks have begun since the last tick, and at the
    // idle interval otherwise.
    const auto interval = blocks != blocksSeen ? timerIntervalMs : idleTimerIntervalMs;
    blocksSeen = blocks;

    if (getTimerInterval() != interval)
        startTimer (interval);
}

void VyrMidiProcessorBase::supersedeQueuedChanges() noexcept
{
    // Marks every sequence handed out so far as stale. apply then drops queued and overflow
    // changes at or below the mark.
    supersededSequence.store (lastSequence.load (std::memory_order_relaxed), std::memory_order_relaxed);
}

void VyrMidiProcessorBase::applyOverflow()
{
    for (int index = 0; index < midiMap.getNumParameters(); ++index)
    {
        // Exchanging with zero takes the entry and empties it in one step. An entry stored after
        // this is left for the next pass.
        const auto packed = overflowChanges[(size_t) index].exchange (0, std::memory_order_relaxed);

        if (packed != 0)
            apply ({ index, (int) (packed & 0xff), packed >> 8 });
    }
}

void VyrMidiProcessorBase::apply (const ParameterChange& change)
{
    auto* parameter = midiMap.getParameter (change.parameterIndex);

    if (parameter == nullptr)
        return;

    // Changes issued before the last supersedeQueuedChanges call are dropped.
    if (change.sequence <= supersededSequence.load (std::memory_order_relaxed))
        return;

    // A change from the overflow table may be older than one already taken from the queue.
    if (auto& applied = appliedSequences[(size_t) change.parameterIndex]; change.sequence > applied)
        applied = change.sequence;
    else
        return;

    setParameter (*parameter, change.controllerValue);
}

void VyrMidiProcessorBase::setParameter (juce::RangedAudioParameter& parameter, int controllerValue)
{
    // setValue, then every listener: the host, the parameter tree (undo) and the engine.
    parameter.setValueNotifyingHost ((float) controllerValue * (1.0f / 127.0f));
}
