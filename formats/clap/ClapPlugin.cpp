/*
 * Bridges one JUCE AudioProcessor to the CLAP plug-in ABI. A clap_plugin_t's function pointers,
 * and static extension records, forward through plugin_data to this instance. init() creates the
 * processor and its helpers, activate() and deactivate() bracket prepareToPlay and
 * releaseResources, and process() splits each host block into pieces no larger than the prepared
 * size, applying host events before each piece. Changes from the plug-in reach the host through
 * listener callbacks: directly inside process(), through the outbox and a flush request, or as
 * task bits served by onMainThread().
 */
#include "ClapPlugin.h"

#include "core/IVyrHostStateReader.h"

#include <cmath>
#include <cstring>

// The plug-in's factory function, defined with the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vyrclap
{
namespace
{
// Set while this thread applies a change that came from the host (events, state load), so that the
// processor's notifications of it are not echoed back as plug-in changes.
thread_local bool applyingHostChange = false;

// The instance whose process() or flush() runs on this thread, if any.
thread_local const void* processingInstance = nullptr;

// Blocks longer than this are processed in pieces; it bounds the scratch memory a host can ask for.
constexpr uint32_t largestPreparedBlock = 1 << 16;


// A state larger than this is not a state of this plug-in.
constexpr uint64_t largestStateBytes = uint64_t (64) << 20;

// No exception may cross into the host.
template <typename Result, typename Function>
Result guarded (Result fallback, Function&& function) noexcept
{
    // Every exception is swallowed and replaced by the fallback, so the C caller gets false or an
    // error status instead of unwinding.
    try
    {
        return function();
    }
    catch (...)
    {
        return fallback;
    }
}

// The void form, for callbacks that have no result to report.
template <typename Function>
void guarded (Function&& function) noexcept
{
    try
    {
        function();
    }
    catch (...)
    {
    }
}

template <typename Extension>
const Extension* hostExtension (const clap_host_t& host, const char* id)
{
    // A host without get_extension offers no extensions, so every lookup then yields null.
    return host.get_extension != nullptr ? static_cast<const Extension*> (host.get_extension (&host, id)) : nullptr;
}
}

//==================================================================================================
ClapPlugin::ClapPlugin (const clap_host_t& h, const clap_plugin_descriptor_t& descriptor)
    : host (h)
{
    // Only the address is kept, so the descriptor must outlive this instance.
    clapPlugin.desc = &descriptor;
    // plugin_data is how from() finds this instance inside each C callback.
    clapPlugin.plugin_data = this;
    clapPlugin.init = [] (const clap_plugin_t* p) { return guarded (false, [p] { return from (p).init(); }); };
    // Deletes this instance, and with it the clap_plugin_t member the host was holding.
    clapPlugin.destroy = [] (const clap_plugin_t* p) { guarded ([p] { delete &from (p); }); };
    // The minimum frame count is ignored; only the maximum sizes the prepared buffers.
    clapPlugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames)
    {
        return guarded (false, [=] { return from (p).activate (rate, maxFrames); });
    };
    clapPlugin.deactivate = [] (const clap_plugin_t* p) { guarded ([p] { from (p).deactivate(); }); };
    // Start and stop need no work, because activate() has already prepared everything.
    clapPlugin.start_processing = [] (const clap_plugin_t*) { return true; };
    clapPlugin.stop_processing = [] (const clap_plugin_t*) {};
    clapPlugin.reset = [] (const clap_plugin_t* p) { guarded ([p] { from (p).reset(); }); };
    clapPlugin.process = [] (const clap_plugin_t* p, const clap_process_t* data)
    {
        // A null process record is answered with an error without touching the instance.
        return data != nullptr ? guarded ((clap_process_status) CLAP_PROCESS_ERROR, [=] { return from (p).process (*data); })
                               : (clap_process_status) CLAP_PROCESS_ERROR;
    };
    clapPlugin.get_extension = [] (const clap_plugin_t* p, const char* id)
    {
        // A null id never reaches getExtension, so its strcmp calls always get a string.
        return id != nullptr ? from (p).getExtension (id) : nullptr;
    };
    clapPlugin.on_main_thread = [] (const clap_plugin_t* p) { guarded ([p] { from (p).onMainThread(); }); };
}

ClapPlugin::~ClapPlugin()
{
    // The editor goes before the processor, the processor before JUCE.
    gui.reset();
    // The event loop goes before the processor, while JUCE is still initialised, as ClapEventLoop
    // requires.
    eventLoop.reset();

    if (processor != nullptr)
    {
        // A host that destroys an active plug-in still gets the processor's resources released.
        if (active)
            processor->releaseResources();

        // Detached so the processor does not call into this instance, or read the member playHead,
        // while it is being destroyed.
        processor->removeListener (this);
        processor->setPlayHead (nullptr);
    }

    processor.reset();
}

ClapPlugin& ClapPlugin::from (const clap_plugin_t* plugin) noexcept
{
    // The host passes back the clap_plugin_t built in the constructor, whose plugin_data points
    // here.
    return *static_cast<ClapPlugin*> (plugin->plugin_data);
}

//==================================================================================================
bool ClapPlugin::init()
{
    // A second init() keeps the existing processor and helpers.
    if (processor != nullptr)
        return true;

    // A missing host extension leaves its pointer null, and each later use checks for that.
    hostParams = hostExtension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
    hostState = hostExtension<clap_host_state_t> (host, CLAP_EXT_STATE);
    hostLatency = hostExtension<clap_host_latency_t> (host, CLAP_EXT_LATENCY);
    hostThreadCheck = hostExtension<clap_host_thread_check_t> (host, CLAP_EXT_THREAD_CHECK);

    // A null result from the factory fails init, and the plug-in then offers no extensions.
    processor.reset (createPluginFilter());

    if (processor == nullptr)
        return false;

    // The map and port layouts read the processor's parameters and buses, so they are built right
    // after it. getExtension offers nothing until then.
    parameters = std::make_unique<ClapParameterMap> (*processor);
    portLayouts = std::make_unique<ClapPortLayouts> (*processor);
    // The initial bus layout is set before anything prepares the processor.
    processor->setBusesLayout (portLayouts->initial());
    processor->setPlayHead (&playHead);
    processor->addListener (this);

    // The event loop's request for a main-thread callback becomes the eventLoopTask bit, which
    // onMainThread() serves.
    eventLoop = std::make_unique<ClapEventLoop> (host, [this] { requestMainThread (eventLoopTask); });
    gui = std::make_unique<ClapGui> (*processor, host);
    return true;
}

bool ClapPlugin::activate (double rate, uint32_t maxFrames)
{
    // The negated test also rejects a NaN rate.
    if (processor == nullptr || ! (rate > 0.0))
        return false;

    sampleRate = rate;
    // A maxFrames of 0 is raised to 1 and anything above 65536 is capped; process() cuts longer
    // host blocks into pieces of this size.
    maxBlockSize = (int) juce::jlimit (1u, largestPreparedBlock, maxFrames);

    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor->prepareToPlay (sampleRate, maxBlockSize);
    buffers.prepare (*processor, maxBlockSize);
    // Reserved here so that applyEvent, which counts bytes in midiBytesUsed against
    // midiCapacityBytes, adds MIDI without allocating.
    midi.ensureSize ((size_t) midiCapacityBytes);

    // Set last, so process() rejects blocks until preparation is complete.
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    // exchange makes a repeated deactivate(), or one without activate(), a no-op. It also clears
    // the flag before resources are released.
    if (! active.exchange (false))
        return;

    processor->releaseResources();
}

void ClapPlugin::reset()
{
    if (processor != nullptr)
        processor->reset();
}

clap_process_status ClapPlugin::process (const clap_process_t& data)
{
    if (processor == nullptr || ! active)
        return CLAP_PROCESS_ERROR;

    // Marks this thread as processing this instance until return, so sendToHost() writes straight
    // into currentOutput.
    const juce::ScopedValueSetter<const void*> processing (processingInstance, this);
    currentOutput = data.out_events;

    // Changes queued by other threads go out first, at time 0, ahead of anything this block
    // produces.
    if (currentOutput != nullptr)
        outbox.sendTo (*currentOutput);

    // The processor's play head reads this block's transport; a null transport gives no position.
    playHead.setTransport (data.transport);

    const auto* in = data.in_events;
    // An event list that lacks size or get is treated as empty.
    const auto numEvents = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size (in) : 0u;
    uint32_t nextEvent = 0;
    uint32_t offset = 0;

    // Parameter changes take effect at the start of the piece that holds them, as in JUCE's
    // other clients; MIDI keeps its sample position.
    do
    {
        // Example: 1000 frames with maxBlockSize 256 run as pieces of 256, 256, 256 and 232. A
        // block of 0 frames still runs one empty piece.
        const auto length = juce::jmin (data.frames_count - offset, (uint32_t) maxBlockSize);
        const auto end = offset + length;
        const auto isLastPiece = end >= data.frames_count;

        midi.clear();
        midiBytesUsed = 0;
        currentOffset = offset;
        currentLength = (int) length;

        for (; nextEvent < numEvents; ++nextEvent)
        {
            const auto* event = in->get (in, nextEvent);

            // The loop stops at the first event at or past this piece's end, and that event waits
            // for a later piece. The last piece takes every remaining event, late ones included.
            if (event != nullptr && ! isLastPiece && event->time >= end)
                break;

            if (event != nullptr)
                applyEvent (*event, offset);
        }

        auto& buffer = buffers.map (data, offset, length);

        // JUCE's suspendProcessing() holds this lock; the audio thread never waits for it.
        const juce::ScopedTryLock lock (processor->getCallbackLock());

        // While the processor is suspended, or its lock is held elsewhere, the piece outputs
        // silence instead of waiting.
        if (lock.isLocked() && ! processor->isSuspended())
            processor->processBlock (buffer, midi);
        else
            buffer.clear();

        offset = end;
    }
    while (offset < data.frames_count);

    ClapBufferMapper::finish (data, buffers.numOutputChannels());
    // Cleared so currentOutput is never used after the host's list stops being valid at return.
    currentOutput = nullptr;
    return CLAP_PROCESS_CONTINUE;
}

const void* ClapPlugin::getExtension (const char* id) const
{
    // No extension is offered before init() has succeeded.
    if (processor == nullptr)
        return nullptr;

    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    if (is (CLAP_EXT_PARAMS))               return &paramsExtension;
    if (is (CLAP_EXT_AUDIO_PORTS))          return &audioPortsExtension;
    if (is (CLAP_EXT_AUDIO_PORTS_CONFIG))   return &audioPortsConfigExtension;
    if (is (CLAP_EXT_NOTE_PORTS))           return &notePortsExtension;
    if (is (CLAP_EXT_STATE))                return &stateExtension;
    if (is (CLAP_EXT_LATENCY))              return &latencyExtension;
    if (is (CLAP_EXT_TAIL))                 return &tailExtension;
    if (is (CLAP_EXT_RENDER))               return &renderExtension;
    if (is (CLAP_EXT_TIMER_SUPPORT))        return &timerExtension;
    if (is (CLAP_EXT_POSIX_FD_SUPPORT))     return &fdExtension;
    // The GUI extension is offered only when the processor has an editor.
    if (is (CLAP_EXT_GUI) && processor->hasEditor()) return &guiExtension;
    return nullptr;
}

void ClapPlugin::onMainThread()
{
    // Taking every bit at once serves each task once, however often it was requested. Bits set
    // after this exchange wait for the next callback.
    const auto tasks = pendingMainThreadTasks.exchange (0);

    if ((tasks & eventLoopTask) != 0 && eventLoop != nullptr)
        eventLoop->onMainThread();

    if ((tasks & markStateDirty) != 0 && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (&host);

    if ((tasks & latencyChanged) != 0)
    {
        // The host reads the latency only while the plug-in is inactive.
        if (active && host.request_restart != nullptr)
            host.request_restart (&host);
        else if (hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (&host);
    }

    if (hostParams != nullptr && hostParams->rescan != nullptr)
    {
        // A parameter-info rescan already includes values, so the values-only rescan is needed
        // only without it.
        if ((tasks & parameterInfoChanged) != 0)
            hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);
        else if ((tasks & hostValueHeldOtherwise) != 0)
            hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
    }
}

//==================================================================================================
bool ClapPlugin::getParameterValue (clap_id id, double& value) const
{
    // parameters exists from init() onward, and the params extension is offered only after that.
    const auto* parameter = parameters->find (id);

    if (parameter == nullptr)
        return false;

    // Reported in CLAP units: a stepped parameter as its whole number, any other parameter as its
    // normalised value.
    value = ClapParameterMap::toClapValue (*parameter, parameter->getValue());
    return true;
}

bool ClapPlugin::valueToText (clap_id id, double value, char* text, uint32_t capacity) const
{
    const auto* parameter = parameters->find (id);

    if (parameter == nullptr || text == nullptr || capacity == 0)
        return false;

    // The host's value is normalised before JUCE formats it; capacity minus one leaves room for
    // the terminator.
    const auto normalised = ClapParameterMap::toNormalised (*parameter, value);
    parameter->getText (normalised, (int) capacity - 1).copyToUTF8 (text, capacity);
    return true;
}

bool ClapPlugin::textToValue (clap_id id, const char* text, double& value) const
{
    const auto* parameter = parameters->find (id);

    if (parameter == nullptr || text == nullptr)
        return false;

    // getValueForText yields a normalised value, which is converted back into the host's range.
    value = ClapParameterMap::toClapValue (*parameter, parameter->getValueForText (juce::String::fromUTF8 (text)));
    return true;
}

void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    // While this is set, sendToHost() does not use the outbox for changes made during the flush.
    const juce::ScopedValueSetter<const void*> processing (processingInstance, this);

    if (in != nullptr && in->size != nullptr && in->get != nullptr)
    {
        for (uint32_t i = 0, n = in->size (in); i < n; ++i)
        {
            // Outside process() there is no block to put MIDI into: only parameters apply.
            if (const auto* event = in->get (in, i); event != nullptr && event->type == CLAP_EVENT_PARAM_VALUE)
                applyEvent (*event, 0);
        }
    }

    // Queued plug-in changes go out after the host's own changes have been applied.
    if (out != nullptr)
        outbox.sendTo (*out);
}

void ClapPlugin::applyEvent (const clap_event_header_t& event, uint32_t offset)
{
    // Events outside the core event space are ignored.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;

    // The size check keeps the cast from reading past a shorter record.
    if (event.type == CLAP_EVENT_PARAM_VALUE && event.size >= sizeof (clap_event_param_value_t))
    {
        applyParameterValue (reinterpret_cast<const clap_event_param_value_t&> (event));
        return;
    }

    if (event.type == CLAP_EVENT_MIDI && event.size >= sizeof (clap_event_midi_t))
    {
        const auto& message = reinterpret_cast<const clap_event_midi_t&> (event);
        const auto status = message.data[0];

        // Three-byte events carry channel and system real-time messages, never system exclusive.
        if (status < 0x80 || status == 0xf0 || status == 0xf7)
            return;

        // Data bytes and system-exclusive bytes were rejected above, so this is a status byte:
        // 0x90 gives 3 bytes, 0xC0 gives 2.
        const auto length = juce::MidiMessage::getMessageLengthFromFirstByte (status);
        // A host's late event (time beyond the block) still lands inside it.
        const auto position = juce::jmin ((int) (juce::jmax (event.time, offset) - offset),
                                          juce::jmax (0, currentLength - 1));
        // Each event is counted as its bytes plus a 32-bit position and a 16-bit size, so a
        // note-on costs 3 + 6 = 9 bytes.
        const auto bytesNeeded = length + (int) (sizeof (int32_t) + sizeof (uint16_t));

        // A full buffer drops the event rather than allocate on the audio thread.
        if (midiBytesUsed + bytesNeeded <= midiCapacityBytes)
        {
            midi.addEvent (message.data, length, position);
            midiBytesUsed += bytesNeeded;
        }
    }
}

void ClapPlugin::applyParameterValue (const clap_event_param_value_t& event)
{
    // A valid cookie from the host skips the hash lookup.
    auto* parameter = parameters->find (event.param_id, event.cookie);

    if (parameter == nullptr)
        return;

    const auto normalised = ClapParameterMap::toNormalised (*parameter, event.value);

    // An unchanged value produces no notification at all.
    if (parameter->getValue() == normalised)
        return;

    {
        // Listener callbacks triggered here see applyingHostChange, so they send nothing back to
        // the host.
        const juce::ScopedValueSetter<bool> fromHost (applyingHostChange, true);
        parameter->setValue (normalised);
        parameter->sendValueChangedMessageToListeners (normalised);
    }

    // Near the end of a skewed range many values play one clamped value (Q and frequency at their
    // lowest), and that is what a reloaded state holds. An output event would echo the host's own
    // change, which CLAP forbids; a value rescan instead has the host read the held value back at
    // once, without recording it as automation. One pending rescan serves a whole automation ramp.
    constexpr auto rounding = 1.0e-6f;

    // getValue() is read after setValue(), so a parameter that clamped or quantised the value
    // shows the difference; the 1e-6 margin ignores float rounding.
    if (std::abs (parameter->getValue() - normalised) > rounding
        && (pendingMainThreadTasks.load() & hostValueHeldOtherwise) == 0)
        requestMainThread (hostValueHeldOtherwise);
}

//==================================================================================================
bool ClapPlugin::selectPortConfig (clap_id configId)
{
    // Layouts change only while inactive, so the buffers prepared in activate() keep matching the
    // buses.
    if (active)
        return false;

    const auto layout = portLayouts->find (configId);
    // An unknown config id, or a layout the processor refuses, returns false.
    return layout.has_value() && processor->setBusesLayout (*layout);
}

bool ClapPlugin::saveState (const clap_ostream_t& stream)
{
    if (stream.write == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    const auto* bytes = static_cast<const char*> (state.getData());
    uint64_t written = 0;

    // write may take fewer bytes than offered, so the loop continues until all of them are
    // written.
    while (written < state.getSize())
    {
        const auto n = stream.write (&stream, bytes + written, state.getSize() - written);

        // Zero or a negative count means the stream failed; whatever was already written stays in
        // it.
        if (n <= 0)
            return false;

        written += (uint64_t) n;
    }

    return true;
}

bool ClapPlugin::loadState (const clap_istream_t& stream)
{
    if (stream.read == nullptr)
        return false;

    juce::MemoryOutputStream state;
    char chunk[4096];

    for (;;)
    {
        const auto n = stream.read (&stream, chunk, sizeof (chunk));

        // A negative count, a count larger than requested, or a total over 64 MiB fails the load
        // before anything is applied.
        if (n < 0 || n > (int64_t) sizeof (chunk) || state.getDataSize() + (uint64_t) n > largestStateBytes)
            return false;

        // A zero-byte read marks the end of the stream.
        if (n == 0)
            break;

        state.write (chunk, (size_t) n);
    }

    // Only the plug-in's own guarded reader looks at the host's bytes (the framework's XML parser
    // hangs or overflows its stack on some damaged documents). A block it refuses, an empty or
    // cut-off stream included, fails the load, so the host learns of it; the plug-in keeps its state.
    auto* reader = dynamic_cast<IVyrHostStateReader*> (processor.get());

    // A processor without the IVyrHostStateReader interface cannot take host state at all.
    if (reader == nullptr)
        return false;

    {
        const juce::ScopedValueSetter<bool> fromHost (applyingHostChange, true);

        if (! reader->readHostState (state.getData(), (int) state.getDataSize()))
            return false;
    }

    // After a successful load the host reads back every parameter value, so no output events are
    // needed.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);

    return true;
}

uint32_t ClapPlugin::getTailSamples() const
{
    // Seconds times rate: a 2.5 s tail at 48000 Hz gives 120000 samples.
    const auto samples = processor->getTailLengthSeconds() * sampleRate;

    // A zero, negative or NaN tail reports 0.
    if (! (samples > 0.0))
        return 0;

    // INT32_MAX and above is the ABI's infinite tail.
    return samples >= (double) INT32_MAX ? (uint32_t) INT32_MAX : (uint32_t) samples;
}

//==================================================================================================
void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // Each of the three parameter callbacks goes through sendToHost(), which decides whether the
    // change reaches the host and by which route.
    sendToHost (ClapParameterOutbox::Kind::value, parameterIndex, newValue);
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // Gesture events carry only the parameter id, so their value is 0.
    sendToHost (ClapParameterOutbox::Kind::gestureBegin, parameterIndex, 0.0f);
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    sendToHost (ClapParameterOutbox::Kind::gestureEnd, parameterIndex, 0.0f);
}

void ClapPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Collects every change into one bit mask, so a single main-thread request covers them all.
    int tasks = 0;

    if (details.latencyChanged)
        tasks |= latencyChanged;

    if (details.parameterInfoChanged)
        tasks |= parameterInfoChanged;

    // A state the host just handed over is not a change of the host's project.
    if ((details.programChanged || details.nonParameterStateChanged) && ! applyingHostChange)
        tasks |= markStateDirty;

    if (tasks != 0)
        requestMainThread (tasks);
}

void ClapPlugin::sendToHost (ClapParameterOutbox::Kind kind, int parameterIndex, float normalised)
{
    // Changes this thread is applying on the host's behalf are not echoed back.
    if (applyingHostChange)
        return;

    const auto id = parameters->idAtIndex (parameterIndex);

    // Indices outside the map produce no event.
    if (id == CLAP_INVALID_ID)
        return;

    // Value events carry CLAP units. A choice parameter with 5 choices at normalised 0.5 goes out
    // as index 2.
    const auto value = kind == ClapParameterOutbox::Kind::value
                           ? ClapParameterMap::toClapValue (*processor->getParameters()[parameterIndex], normalised)
                           : 0.0;

    // Inside process() (MIDI-driven changes while rendering offline) the host's list is at hand.
    if (processingInstance == this)
    {
        // currentOffset places the event at the start of the piece being processed.
        if (currentOutput != nullptr)
            ClapParameterOutbox::sendOne (*currentOutput, kind, id, value, currentOffset);
        return;
    }

    // push returns false when the queue is full, and the change is then not sent.
    outbox.push (kind, id, value);

    // The flush request is made only off the audio thread; a queued change otherwise goes out at
    // the start of the next process() call.
    const auto onAudioThread = hostThreadCheck != nullptr && hostThreadCheck->is_audio_thread != nullptr
                               && hostThreadCheck->is_audio_thread (&host);

    if (! onAudioThread && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (&host);
}

void ClapPlugin::requestMainThread (int task)
{
    // Bits accumulate until onMainThread() takes them, so several requests before the callback are
    // served together.
    pendingMainThreadTasks.fetch_or (task);

    // Without request_callback the bits stay pending until the host calls on_main_thread for
    // another reason.
    if (host.request_callback != nullptr)
        host.request_callback (&host);
}

//==================================================================================================
// Extension records. Each entry forwards to the instance; none lets an exception out.

const clap_plugin_params_t ClapPlugin::paramsExtension {
    [] (const clap_plugin_t* p) { return from (p).parameters->size(); },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
    {
        // A null output pointer is rejected before the instance is reached.
        return info != nullptr && guarded (false, [=] { return from (p).parameters->fillInfo (index, *info); });
    },
    [] (const clap_plugin_t* p, clap_id id, double* value)
    {
        // The value goes out in the same units that fillInfo declared as min and max.
        return value != nullptr && from (p).getParameterValue (id, *value);
    },
    [] (const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t capacity)
    {
        return guarded (false, [=] { return from (p).valueToText (id, value, text, capacity); });
    },
    [] (const clap_plugin_t* p, clap_id id, const char* text, double* value)
    {
        return value != nullptr && guarded (false, [=] { return from (p).textToValue (id, text, *value); });
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    {
        // flush() applies incoming parameter values and drains the outbox, for hosts that call it
        // while the plug-in is not processing.
        guarded ([=] { from (p).flush (in, out); });
    },
};

const clap_plugin_audio_ports_t ClapPlugin::audioPortsExtension {
    [] (const clap_plugin_t* p, bool isInput) { return ClapPortLayouts::portCount (*from (p).processor, isInput); },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        // Port count and info come from the processor's current bus layout.
        return info != nullptr
               && guarded (false, [=] { return ClapPortLayouts::fillPortInfo (*from (p).processor, index, isInput, *info); });
    },
};

const clap_plugin_audio_ports_config_t ClapPlugin::audioPortsConfigExtension {
    [] (const clap_plugin_t* p) { return from (p).portLayouts->size(); },
    [] (const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config)
    {
        return config != nullptr && guarded (false, [=] { return from (p).portLayouts->fillConfig (index, *config); });
    },
    [] (const clap_plugin_t* p, clap_id configId)
    {
        // Refused while active; see selectPortConfig.
        return guarded (false, [=] { return from (p).selectPortConfig (configId); });
    },
};

const clap_plugin_note_ports_t ClapPlugin::notePortsExtension {
    [] (const clap_plugin_t* p, bool isInput) { return isInput && from (p).processor->acceptsMidi() ? 1u : 0u; },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info)
    {
        // There is exactly one MIDI input port, and only for processors that accept MIDI.
        if (info == nullptr || ! isInput || index != 0 || ! from (p).processor->acceptsMidi())
            return false;

        *info = {};
        info->id = 0;
        info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
        // strncpy copies at most CLAP_NAME_SIZE - 1 bytes, so the last byte keeps the zero from
        // the cleared record.
        std::strncpy (info->name, "MIDI In", CLAP_NAME_SIZE - 1);
        return true;
    },
};

const clap_plugin_state_t ClapPlugin::stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream)
    {
        // Null streams fail without reaching the instance; exceptions while saving or loading
        // return false.
        return stream != nullptr && guarded (false, [=] { return from (p).saveState (*stream); });
    },
    [] (const clap_plugin_t* p, const clap_istream_t* stream)
    {
        return stream != nullptr && guarded (false, [=] { return from (p).loadState (*stream); });
    },
};

// A negative processor latency is reported as 0.
const clap_plugin_latency_t ClapPlugin::latencyExtension {
    [] (const clap_plugin_t* p) { return (uint32_t) juce::jmax (0, from (p).processor->getLatencySamples()); },
};

const clap_plugin_tail_t ClapPlugin::tailExtension {
    [] (const clap_plugin_t* p) { return from (p).getTailSamples(); },
};

// No hard real-time requirement is declared. Unknown render modes are refused; offline rendering
// switches the processor to non-realtime.
const clap_plugin_render_t ClapPlugin::renderExtension {
    [] (const clap_plugin_t*) { return false; },
    [] (const clap_plugin_t* p, clap_plugin_render_mode mode)
    {
        if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
            return false;

        from (p).processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
        return true;
    },
};

const clap_plugin_gui_t ClapPlugin::guiExtension {
    [] (const clap_plugin_t*, const char* api, bool isFloating) { return ClapGui::isApiSupported (api, isFloating); },
    [] (const clap_plugin_t*, const char** api, bool* isFloating)
    {
        // The preferred API is always embedded X11, matching isApiSupported.
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = CLAP_WINDOW_API_X11;
        *isFloating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool isFloating)
    {
        // create() is reached only for the supported API, embedded X11.
        return ClapGui::isApiSupported (api, isFloating) && guarded (false, [p] { return from (p).gui->create(); });
    },
    [] (const clap_plugin_t* p) { guarded ([p] { from (p).gui->destroy(); }); },
    // JUCE follows the desktop's scale on Linux itself; the host's hint is not needed.
    [] (const clap_plugin_t*, double) { return false; },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        // Null output pointers fail before reaching the GUI.
        return width != nullptr && height != nullptr && from (p).gui->getSize (*width, *height);
    },
    [] (const clap_plugin_t* p) { return from (p).gui->canResize(); },
    [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
    {
        return hints != nullptr && from (p).gui->getResizeHints (*hints);
    },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        return width != nullptr && height != nullptr && from (p).gui->adjustSize (*width, *height);
    },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
    {
        return guarded (false, [=] { return from (p).gui->setSize (width, height); });
    },
    [] (const clap_plugin_t* p, const clap_window_t* window)
    {
        return window != nullptr && guarded (false, [=] { return from (p).gui->setParent (*window); });
    },
    // Only embedded editors: there is no floating window to keep above another.
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p) { return guarded (false, [p] { return from (p).gui->show(); }); },
    [] (const clap_plugin_t* p) { return guarded (false, [p] { return from (p).gui->hide(); }); },
};

// The timer callback forwards to the event loop created in init(); its result is not passed on.
const clap_plugin_timer_support_t ClapPlugin::timerExtension {
    [] (const clap_plugin_t* p, clap_id timerId) { guarded ([=] { from (p).eventLoop->onTimer (timerId); }); },
};

// Descriptor activity forwards to the event loop, which dispatches JUCE's pending messages.
const clap_plugin_posix_fd_support_t ClapPlugin::fdExtension {
    [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags) { guarded ([=] { from (p).eventLoop->onFd (fd, flags); }); },
};
}
