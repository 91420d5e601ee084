/*
 * Wraps one CLAP plug-in as a JUCE AudioPluginInstance. create makes and initialises the plug-in
 * through the module's factory, probes each audio-ports configuration for its channel shape, and
 * builds JUCE buses from the starting one. The constructor mirrors the plug-in's parameters and
 * wires the host context's callbacks. prepareToPlay selects the configuration that matches JUCE's
 * layout, sizes the per-port channel pointer arrays and activates. processBlock fills those
 * pointers from JUCE's buffer, sends queued parameter changes and short MIDI as input events, and
 * routes output events back to the parameters through receive. blockLock keeps activation changes
 * and a running block apart.
 */
#include "ClapPluginInstance.h"

#include "ClapPluginEditor.h"

#include <cmath>
#include <cstring>

namespace vyrhost
{
namespace
{
// Maps a channel count to JUCE's canonical set, e.g. 2 to stereo; the callers here pass at least
// 1.
juce::AudioChannelSet channelSetFor (uint32_t channels)
{
    return juce::AudioChannelSet::canonicalChannelSet ((int) channels);
}

/** The enabled input or output ports of the plug-in's current configuration. */
std::vector<clap_audio_port_info_t> readPorts (const clap_plugin_t& plugin, bool isInput)
{
    std::vector<clap_audio_port_info_t> ports;
    // Without the audio-ports extension the plug-in has no ports and the list is empty.
    const auto* audioPorts = static_cast<const clap_plugin_audio_ports_t*> (plugin.get_extension (&plugin, CLAP_EXT_AUDIO_PORTS));

    if (audioPorts == nullptr)
        return ports;

    for (uint32_t i = 0, n = audioPorts->count (&plugin, isInput); i < n; ++i)
    {
        clap_audio_port_info_t info {};
        // A port whose info the plug-in fails to supply is dropped, so later ports move down an
        // index rather than leaving a gap.
        if (audioPorts->get (&plugin, i, isInput, &info))
            ports.push_back (info);
    }

    return ports;
}

int channelsOfPort (const std::vector<clap_audio_port_info_t>& ports, size_t index)
{
    // A missing port counts as zero channels, so a plug-in without a second input port reports
    // side-chain 0.
    return index < ports.size() ? (int) ports[index].channel_count : 0;
}

// A stream over a memory block (state save) or over bytes (state load).
int64_t writeToBlock (const clap_ostream_t* stream, const void* buffer, uint64_t size)
{
    // Appends everything the plug-in writes and reports every byte as accepted, so the plug-in
    // never sees a short write.
    static_cast<juce::MemoryBlock*> (stream->ctx)->append (buffer, (size_t) size);
    return (int64_t) size;
}

// Read cursor over the caller's bytes during a load: data and size stay fixed while position
// advances.
struct ReadPosition
{
    const char* data;
    uint64_t size, position;
};

int64_t readFromBytes (const clap_istream_t* stream, void* buffer, uint64_t size)
{
    auto& source = *static_cast<ReadPosition*> (stream->ctx);
    // Returns at most what remains. With size 100 and position 80, a request for 64 returns 20 and
    // the next request returns 0, the end of the stream.
    const auto n = juce::jmin (size, source.size - source.position);

    if (n == 0)
        return 0;

    std::memcpy (buffer, source.data + source.position, (size_t) n);
    source.position += n;
    return (int64_t) n;
}
}

//==================================================================================================
std::unique_ptr<ClapPluginInstance> ClapPluginInstance::create (std::shared_ptr<ClapModule> module,
                                                                const juce::String& pluginId,
                                                                juce::String& error)
{
    // The context is made before the plug-in because the factory needs the host struct the context
    // provides.
    auto context = std::make_unique<ClapHostContext> ("VyrEqHost");
    const auto& factory = module->getFactory();
    const auto* plugin = factory.create_plugin (&factory, context->getHost(), pluginId.toRawUTF8());

    if (plugin == nullptr)
    {
        error = "the CLAP factory did not create " + pluginId;
        return {};
    }

    // A plug-in that fails init is destroyed here, since no instance will exist to destroy it
    // later.
    if (! plugin->init (plugin))
    {
        plugin->destroy (plugin);
        error = "the CLAP plug-in " + pluginId + " failed to initialise";
        return {};
    }

    // From here on the context refers to this plug-in; the destructor detaches it before destroy.
    context->attach (plugin);

    // Learn the side-chain width of every configuration by selecting it (the plug-in is inactive),
    // then go back to the one the plug-in started in.
    const auto initialInputs = readPorts (*plugin, true);
    const auto initialOutputs = readPorts (*plugin, false);
    // The shape is (main inputs, main outputs, side-chain inputs), taken from ports 0 and 1. For
    // example, a stereo effect with a mono side-chain gives (2, 2, 1).
    const auto initialShape = std::make_tuple (channelsOfPort (initialInputs, 0), channelsOfPort (initialOutputs, 0),
                                               channelsOfPort (initialInputs, 1));
    std::vector<PortConfig> configs;
    clap_id initialConfig = CLAP_INVALID_ID;

    if (const auto* portConfigs = static_cast<const clap_plugin_audio_ports_config_t*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS_CONFIG)))
    {
        for (uint32_t i = 0, n = portConfigs->count (plugin); i < n; ++i)
        {
            clap_audio_ports_config_t config {};

            // Configurations that cannot be read or selected are skipped. Selecting comes first
            // because the port lists read next describe the selected configuration.
            if (! portConfigs->get (plugin, i, &config) || ! portConfigs->select (plugin, config.id))
                continue;

            const auto inputs = readPorts (*plugin, true);
            const PortConfig entry { config.id, channelsOfPort (inputs, 0), channelsOfPort (readPorts (*plugin, false), 0),
                                     channelsOfPort (inputs, 1) };
            configs.push_back (entry);

            // The last probed configuration whose shape equals the starting shape is the one
            // returned to afterwards.
            if (std::make_tuple (entry.mainIns, entry.mainOuts, entry.sideChain) == initialShape)
                initialConfig = entry.id;
        }

        // When no shape matched, the plug-in stays in the configuration probed last.
        if (initialConfig != CLAP_INVALID_ID)
            portConfigs->select (plugin, initialConfig);
    }

    // Without a usable configuration extension, one entry with CLAP_INVALID_ID records the
    // starting shape. findConfig then accepts that layout, and prepareToPlay never tries to select
    // it because its id equals selectedConfig.
    if (configs.empty())
        configs.push_back ({ CLAP_INVALID_ID, std::get<0> (initialShape), std::get<1> (initialShape), std::get<2> (initialShape) });

    // A side-chain bus is declared when any configuration has one, even if the starting one does
    // not, so JUCE can later request a layout that enables it.
    const auto anySideChain = std::any_of (configs.begin(), configs.end(), [] (const auto& c) { return c.sideChain > 0; });

    BusesProperties buses;
    // Each bus gets at least one channel so that its channel set is valid, and it is enabled only
    // when the starting shape has channels there. An instrument without inputs, for example, gets
    // a disabled one-channel Input bus.
    buses = buses.withInput (initialInputs.empty() ? "Input" : juce::String::fromUTF8 (initialInputs[0].name),
                             channelSetFor ((uint32_t) juce::jmax (1, std::get<0> (initialShape))), std::get<0> (initialShape) > 0);

    if (anySideChain)
        buses = buses.withInput (initialInputs.size() > 1 ? juce::String::fromUTF8 (initialInputs[1].name) : "Sidechain",
                                 channelSetFor ((uint32_t) juce::jmax (1, std::get<2> (initialShape))), std::get<2> (initialShape) > 0);

    buses = buses.withOutput (initialOutputs.empty() ? "Output" : juce::String::fromUTF8 (initialOutputs[0].name),
                              channelSetFor ((uint32_t) juce::jmax (1, std::get<1> (initialShape))), std::get<1> (initialShape) > 0);

    // The instance keeps its share of the module, the context it owns, the initialised plug-in and
    // the probed configurations.
    return std::unique_ptr<ClapPluginInstance> (new ClapPluginInstance (std::move (module), std::move (context), *plugin,
                                                                        buses, std::move (configs), initialConfig));
}

ClapPluginInstance::ClapPluginInstance (std::shared_ptr<ClapModule> m, std::unique_ptr<ClapHostContext> c,
                                        const clap_plugin_t& p, const BusesProperties& buses,
                                        std::vector<PortConfig> portConfigs, clap_id initialConfig)
    : AudioPluginInstance (buses),
      module (std::move (m)),
      context (std::move (c)),
      plugin (p),
      configs (std::move (portConfigs)),
      selectedConfig (initialConfig)
{
    // Parameters are read once, in the plug-in's order; an entry whose info cannot be read is
    // skipped.
    if (const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS))
    {
        for (uint32_t i = 0, n = params->count (&plugin); i < n; ++i)
        {
            clap_param_info_t info {};

            if (! params->get_info (&plugin, i, &info))
                continue;

            // Edits made on the host side travel back through queueParameterChange, which either
            // queues them for the next block or hands them over at once.
            auto parameter = std::make_unique<ClapHostParameter> (plugin, *params, info,
                                                                  [this] (clap_id id, void* cookie, double value)
                                                                  { queueParameterChange (id, cookie, value); });
            // parametersById keeps raw pointers for receive and rereadParameterValues; ownership
            // passes to the processor on the next line.
            parametersById[info.id] = parameter.get();
            addHostedParameter (std::move (parameter));
        }
    }

    context->onParamsRescan = [this] (uint32_t flags)
    {
        // A full rescan also only re-reads values; the parameter list built above is kept as it
        // is.
        if ((flags & (CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_ALL)) != 0)
            rereadParameterValues();
    };
    context->onParamsFlushRequested = [this]
    {
        // The context lives exactly as long as this instance.
        juce::MessageManager::callAsync ([this, alive = juce::WeakReference<ClapHostContext> (context.get())]
        {
            // The weak reference turns the posted call into a no-op once the context, and with it
            // this instance, has been destroyed.
            const auto* params = alive != nullptr ? extension<clap_plugin_params_t> (CLAP_EXT_PARAMS) : nullptr;

            // While active, the plug-in's parameter events pass through processBlock instead, so
            // no flush is made here.
            if (params == nullptr || active)
                return;

            // No input events are sent. Events the plug-in emits during the flush update the
            // hosted parameters through receive.
            const clap_output_events_t out { this, [] (const clap_output_events_t* list, const clap_event_header_t* event)
            {
                static_cast<ClapPluginInstance*> (list->ctx)->receive (*event);
                return true;
            } };
            params->flush (&plugin, nullptr, &out);
        });
    };
    // As a DAW answers a restart request (a latency change while active): stop processing,
    // deactivate and activate again at the same rate and block size, which reads the latency anew.
    // Later, never from inside the plug-in's own call, and between two blocks of an audio thread
    // that may still be running (prepareToPlay waits for the block in flight).
    context->onRestartRequested = [this]
    {
        juce::MessageManager::callAsync ([this, alive = juce::WeakReference<ClapHostContext> (context.get())]
        {
            // prepareToPlay deactivates and reactivates at the current rate and block size. If the
            // instance became inactive meanwhile, nothing is restarted.
            if (alive != nullptr && active)
                prepareToPlay (getSampleRate(), getBlockSize());
        });
    };
    context->onLatencyChanged = [this]
    {
        // The new latency is read at once, without the deactivate cycle used for restart requests.
        if (const auto* latency = extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY))
            setLatencySamples ((int) latency->get (&plugin));
    };
}

ClapPluginInstance::~ClapPluginInstance()
{
    // Hosts delete the editor (which holds the plug-in's GUI) before the instance.
    jassert (getActiveEditor() == nullptr);

    // The plug-in is stopped and deactivated before destroy, and the context is detached so it no
    // longer refers to the plug-in.
    releaseResources();
    context->attach (nullptr);
    plugin.destroy (&plugin);
}

template <typename Extension>
const Extension* ClapPluginInstance::extension (const char* id) const
{
    return static_cast<const Extension*> (plugin.get_extension (&plugin, id));
}

void ClapPluginInstance::describe (const clap_plugin_descriptor_t& descriptor, const juce::File& file,
                                   juce::PluginDescription& description)
{
    juce::StringArray features;

    // features is a null-terminated array that may itself be null. Its entries are joined into the
    // category, e.g. {"audio-effect", "equalizer"} gives "audio-effect|equalizer".
    for (auto* const* feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.add (juce::String::fromUTF8 (*feature));

    description.name = juce::String::fromUTF8 (descriptor.name);
    description.descriptiveName = juce::String::fromUTF8 (descriptor.description);
    description.pluginFormatName = "CLAP";
    description.category = features.joinIntoString ("|");
    description.manufacturerName = juce::String::fromUTF8 (descriptor.vendor);
    description.version = juce::String::fromUTF8 (descriptor.version);
    description.fileOrIdentifier = file.getFullPathName();
    description.lastFileModTime = file.getLastModificationTime();
    description.lastInfoUpdateTime = juce::Time::getCurrentTime();
    // uniqueId is the String hash of the id, which createPluginInstance recomputes to find the
    // plug-in again.
    description.uniqueId = description.deprecatedUid = juce::String::fromUTF8 (descriptor.id).hashCode();
    // Only the exact feature string "instrument" marks an instrument.
    description.isInstrument = features.contains ("instrument");
}

void ClapPluginInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    describe (*plugin.desc, module->getFile(), description);
    // The channel totals come from the current JUCE layout, not from the descriptor.
    description.numInputChannels = getTotalNumInputChannels();
    description.numOutputChannels = getTotalNumOutputChannels();
}

const juce::String ClapPluginInstance::getName() const
{
    return juce::String::fromUTF8 (plugin.desc->name);
}

//==================================================================================================
bool ClapPluginInstance::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return findConfig (layout) != nullptr;
}

const ClapPluginInstance::PortConfig* ClapPluginInstance::findConfig (const BusesLayout& layout) const
{
    const auto mainIns = layout.getNumChannels (true, 0);
    const auto mainOuts = layout.getNumChannels (false, 0);
    // A layout without a second input bus counts as side-chain 0. A disabled bus also reports 0
    // channels, so it matches configurations without a side-chain.
    const auto sideChain = layout.inputBuses.size() > 1 ? layout.getNumChannels (true, 1) : 0;

    // The first configuration matching all three counts wins; any further buses in the layout are
    // not compared.
    for (const auto& config : configs)
        if (config.mainIns == mainIns && config.mainOuts == mainOuts && config.sideChain == sideChain)
            return &config;

    return nullptr;
}

void ClapPluginInstance::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // While this lock is held, a concurrent processBlock's try-lock fails and the block outputs
    // silence; a block already in flight is waited for.
    const juce::SpinLock::ScopedLockType noBlockInFlight (blockLock);
    // A configuration can be selected only while the plug-in is inactive, so it is stopped and
    // deactivated first.
    stopAndDeactivate();

    const auto* config = findConfig (getBusesLayout());

    // If select fails, selectedConfig keeps the old id and the plug-in keeps its previous ports.
    if (config != nullptr && config->id != selectedConfig)
        if (const auto* portConfigs = extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG))
            if (portConfigs->select (&plugin, config->id))
                selectedConfig = config->id;

    // A zero or negative block size becomes 1 frame for activation.
    const auto maxFrames = (uint32_t) juce::jmax (1, maximumExpectedSamplesPerBlock);
    setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);

    // Ports as the plug-in reports them now, each channel pointing nowhere until a block arrives.
    for (const auto isInput : { true, false })
    {
        const auto ports = readPorts (plugin, isInput);
        auto& channels = isInput ? inputChannels : outputChannels;
        auto& buffers = isInput ? inputPorts : outputPorts;
        // Each port gets one pointer per channel, and its data32 points into that array, so
        // processBlock only has to fill in the pointers.
        channels.assign (ports.size(), {});
        buffers.assign (ports.size(), {});

        for (size_t p = 0; p < ports.size(); ++p)
        {
            channels[p].assign (ports[p].channel_count, nullptr);
            buffers[p].data32 = channels[p].data();
            buffers[p].channel_count = ports[p].channel_count;
        }
    }

    // Scratch output for blocks not processed in place; it has at least one channel so the buffer
    // is never empty.
    separateOutputs.setSize (juce::jmax (1, getTotalNumOutputChannels()), (int) maxFrames);
    // Capacity is reserved here, off the audio thread, so processBlock's pushes stay within it.
    // blockMidi is capped at 1024 events, and blockEvents has room for both lists.
    blockChanges.reserve ((size_t) pendingCapacity);
    blockMidi.reserve (1024);
    blockEvents.reserve ((size_t) pendingCapacity + 1024);

    // If activate fails, active stays false and processBlock outputs silence.
    if (! plugin.activate (&plugin, sampleRate, 1, maxFrames))
        return;

    active = true;

    if (const auto* latency = extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY))
        setLatencySamples ((int) latency->get (&plugin));

    // Marks the call as made on the audio thread for the context, where CLAP places
    // start_processing.
    const ClapHostContext::ScopedAudioThread audioThread;
    processing = plugin.start_processing (&plugin);
}

void ClapPluginInstance::releaseResources()
{
    const juce::SpinLock::ScopedLockType noBlockInFlight (blockLock);
    stopAndDeactivate();
}

void ClapPluginInstance::stopAndDeactivate()
{
    // exchange clears each flag and reports whether it was set, so a second call, or a call before
    // any activation, does nothing.
    if (processing.exchange (false))
    {
        const ClapHostContext::ScopedAudioThread audioThread;
        plugin.stop_processing (&plugin);
    }

    if (active.exchange (false))
        plugin.deactivate (&plugin);
}

void ClapPluginInstance::setNonRealtime (bool isNonRealtime) noexcept
{
    AudioPluginInstance::setNonRealtime (isNonRealtime);

    // Without the render extension, the mode is recorded only on the JUCE side.
    if (const auto* render = extension<clap_plugin_render_t> (CLAP_EXT_RENDER))
        render->set (&plugin, isNonRealtime ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME);
}

void ClapPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const ClapHostContext::ScopedAudioThread audioThread;
    const auto numSamples = buffer.getNumSamples();
    // A try-lock, so the audio thread does not wait. If prepareToPlay or releaseResources holds
    // the lock, or processing has not started, the block is silence.
    const juce::SpinLock::ScopedTryLockType noActivationChange (blockLock);

    if (! noActivationChange.isLocked() || ! processing)
    {
        buffer.clear();
        return;
    }

    // Some hosts send more than they announced; the plug-in must cope, and so must this host.
    if (numSamples > separateOutputs.getNumSamples())
        separateOutputs.setSize (separateOutputs.getNumChannels(), numSamples, false, false, true);

    // Events: the parameter changes made since the last block at time 0, then the MIDI.
    blockChanges.clear();
    blockMidi.clear();
    blockEvents.clear();
    // Drains every change queued since the last block. The copies in blockChanges free the FIFO
    // slots for writers as soon as the read scope ends.
    pendingFifo.read (pendingFifo.getNumReady()).forEach ([this] (int index)
    {
        blockChanges.push_back (pendingChanges[(size_t) index]);
    });

    // blockEvents points into blockChanges and blockMidi, so neither may change until process
    // returns. The changes at time 0 come first to keep the list in time order, and MidiBuffer
    // supplies the MIDI in sample order.
    for (const auto& change : blockChanges)
        blockEvents.push_back (&change.header);

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        // Only messages of up to three bytes fit a CLAP MIDI event. Sysex, longer data and
        // anything past the reserved capacity are dropped.
        if (message.getRawDataSize() > 3 || message.isSysEx() || blockMidi.size() == blockMidi.capacity())
            continue;

        clap_event_midi_t event {};
        // The sample position is clamped into the block: 600 in a 512-sample block becomes 511,
        // and an empty block gives 0.
        event.header = { sizeof (event), (uint32_t) juce::jlimit (0, juce::jmax (0, numSamples - 1), metadata.samplePosition),
                         CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
        std::memcpy (event.data, message.getRawData(), (size_t) message.getRawDataSize());
        blockMidi.push_back (event);
    }

    for (const auto& event : blockMidi)
        blockEvents.push_back (&event.header);

    // ctx is this instance, so the size and get callbacks read blockEvents directly.
    const clap_input_events_t in { this,
        [] (const clap_input_events_t* list) { return (uint32_t) static_cast<ClapPluginInstance*> (list->ctx)->blockEvents.size(); },
        [] (const clap_input_events_t* list, uint32_t index) { return static_cast<ClapPluginInstance*> (list->ctx)->blockEvents[index]; } };
    const clap_output_events_t out { this, [] (const clap_output_events_t* list, const clap_event_header_t* event)
    {
        static_cast<ClapPluginInstance*> (list->ctx)->receive (*event);
        return true;
    } };

    // Audio: every enabled bus is a port; JUCE's buffer holds inputs and outputs over the same channels.
    const auto portChannel = [this, &buffer] (bool isInput, size_t port, int channel) -> float*
    {
        // Finds the JUCE bus of the port-th enabled bus by skipping disabled ones. With the main
        // input disabled and the side-chain enabled, input port 0 maps to bus 1.
        int bus = -1;
        for (size_t enabled = 0; enabled <= port;)
            if (getBus (isInput, ++bus)->isEnabled())
                ++enabled;

        const auto index = getChannelIndexInProcessBlockBuffer (isInput, bus, channel);

        // Outputs not processed in place go to separateOutputs and are copied into buffer after
        // process.
        if (! isInput && ! inPlace)
            return separateOutputs.getWritePointer (index);

        // A channel index beyond JUCE's buffer gets a null pointer.
        return index < buffer.getNumChannels() ? buffer.getWritePointer (index) : nullptr;
    };

    for (size_t p = 0; p < inputPorts.size(); ++p)
        for (size_t ch = 0; ch < inputChannels[p].size(); ++ch)
            inputChannels[p][ch] = portChannel (true, p, (int) ch);

    for (size_t p = 0; p < outputPorts.size(); ++p)
        for (size_t ch = 0; ch < outputChannels[p].size(); ++ch)
            outputChannels[p][ch] = portChannel (false, p, (int) ch);

    fillTransport();

    clap_process_t process {};
    // steadyTime advances by each block's length after process, giving the plug-in a running frame
    // counter.
    process.steady_time = steadyTime;
    process.frames_count = (uint32_t) numSamples;
    // With no play head, or no position from it, the plug-in gets no transport for this block.
    process.transport = hasTransport ? &transport : nullptr;
    process.audio_inputs = inputPorts.data();
    process.audio_outputs = outputPorts.data();
    process.audio_inputs_count = (uint32_t) inputPorts.size();
    process.audio_outputs_count = (uint32_t) outputPorts.size();
    process.in_events = &in;
    process.out_events = &out;

    const auto status = plugin.process (&plugin, &process);
    steadyTime += numSamples;

    // On a processing error the whole block is silenced, so partial results are not passed on.
    if (status == CLAP_PROCESS_ERROR)
    {
        buffer.clear();
        return;
    }

    if (! inPlace)
        for (int ch = 0; ch < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
            buffer.copyFrom (ch, 0, separateOutputs, ch, 0, numSamples);

    // The incoming MIDI has been handed to the plug-in and its MIDI output is not collected, so
    // JUCE gets an empty MIDI buffer back.
    midi.clear();
}

void ClapPluginInstance::fillTransport()
{
    // Cleared first, so a missing position leaves the previous block's transport unused.
    hasTransport = false;
    const auto* playHead = getPlayHead();
    const auto position = playHead != nullptr ? playHead->getPosition() : juce::nullopt;

    if (! position.hasValue())
        return;

    transport = {};
    transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    transport.flags = (position->getIsPlaying() ? (uint32_t) CLAP_TRANSPORT_IS_PLAYING : 0u)
                    | (position->getIsRecording() ? (uint32_t) CLAP_TRANSPORT_IS_RECORDING : 0u)
                    | (position->getIsLooping() ? (uint32_t) CLAP_TRANSPORT_IS_LOOP_ACTIVE : 0u);

    if (const auto bpm = position->getBpm())
    {
        transport.flags |= CLAP_TRANSPORT_HAS_TEMPO;
        transport.tempo = *bpm;
    }

    if (const auto ppq = position->getPpqPosition())
    {
        transport.flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
        // Beat positions are fixed point: quarter notes times CLAP_BEATTIME_FACTOR, rounded to the
        // nearest step, so 1.5 beats becomes 1.5 times the factor.
        transport.song_pos_beats = (clap_beattime) std::llround (*ppq * (double) CLAP_BEATTIME_FACTOR);
    }

    if (const auto seconds = position->getTimeInSeconds())
    {
        transport.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
        transport.song_pos_seconds = (clap_sectime) std::llround (*seconds * (double) CLAP_SECTIME_FACTOR);
    }

    if (const auto signature = position->getTimeSignature())
    {
        transport.flags |= CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
        transport.tsig_num = (uint16_t) signature->numerator;
        transport.tsig_denom = (uint16_t) signature->denominator;
    }

    hasTransport = true;
}

//==================================================================================================
void ClapPluginInstance::queueParameterChange (clap_id id, void* cookie, double value)
{
    // A value event at time 0 that applies to every note, port, channel and key, all given as -1.
    clap_event_param_value_t event {};
    event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = id;
    event.cookie = cookie;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;

    // Only the main thread, which activates and deactivates, hands a change over at once: another
    // thread's change waits in the queue for the next block however the activation changes meanwhile.
    if (active || ! juce::MessageManager::existsAndIsCurrentThread())
    {
        // producerLock keeps writers one at a time, as the FIFO allows a single writer; the audio
        // thread reads without it.
        const juce::SpinLock::ScopedLockType lock (producerLock);
        const auto scope = pendingFifo.write (1);
        // A full queue gives no slot, so the change is not stored; debug builds assert on it.
        jassert (scope.blockSize1 + scope.blockSize2 == 1);
        scope.forEach ([this, &event] (int index) { pendingChanges[(size_t) index] = event; });
        return;
    }

    // Inactive: hand the change over at once.
    if (const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS))
    {
        // A one-event list whose ctx is the event itself. flush applies it, and any events the
        // plug-in answers with come back through receive.
        const clap_input_events_t in { &event,
            [] (const clap_input_events_t*) { return 1u; },
            [] (const clap_input_events_t* list, uint32_t) { return &static_cast<const clap_event_param_value_t*> (list->ctx)->header; } };
        const clap_output_events_t out { this, [] (const clap_output_events_t* list, const clap_event_header_t* e)
        {
            static_cast<ClapPluginInstance*> (list->ctx)->receive (*e);
            return true;
        } };
        params->flush (&plugin, &in, &out);
    }
}

void ClapPluginInstance::receive (const clap_event_header_t& event)
{
    // Events from other spaces are ignored.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;

    const auto findParameter = [this] (clap_id id) -> ClapHostParameter*
    {
        const auto found = parametersById.find (id);
        return found != parametersById.end() ? found->second : nullptr;
    };

    // Only value and gesture events are handled; other core events, MIDI among them, are dropped.
    if (event.type == CLAP_EVENT_PARAM_VALUE)
    {
        const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);
        // Ids missing from parametersById are ignored, for example parameters that appeared after
        // construction.
        if (auto* parameter = findParameter (change.param_id))
            parameter->updateFromPlugin (change.value);
    }
    else if (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event.type == CLAP_EVENT_PARAM_GESTURE_END)
    {
        const auto& gesture = reinterpret_cast<const clap_event_param_gesture_t&> (event);
        if (auto* parameter = findParameter (gesture.param_id))
        {
            // Gesture begin and end are forwarded to JUCE's gesture notifications so a host can
            // group the changes between them.
            if (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
                parameter->beginChangeGesture();
            else
                parameter->endChangeGesture();
        }
    }
}

void ClapPluginInstance::rereadParameterValues()
{
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);

    if (params == nullptr)
        return;

    // A parameter whose value the plug-in cannot report keeps its previous value.
    for (const auto& [id, parameter] : parametersById)
        if (double value = 0.0; params->get_value (&plugin, id, &value))
            parameter->updateFromPlugin (value);
}

//==================================================================================================
double ClapPluginInstance::getTailLengthSeconds() const
{
    const auto* tail = extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);

    if (tail == nullptr)
        return 0.0;

    const auto samples = tail->get (&plugin);

    // A tail of INT32_MAX samples or more is reported as infinite.
    if (samples >= (uint32_t) INT32_MAX)
        return std::numeric_limits<double>::infinity();

    // Before a sample rate is known, 44100 Hz is assumed, so 22050 samples give 0.5 seconds.
    return samples / (getSampleRate() > 0.0 ? getSampleRate() : 44100.0);
}

bool ClapPluginInstance::acceptsMidi() const
{
    const auto* notePorts = extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    // MIDI is accepted only when the plug-in has at least one note input port.
    return notePorts != nullptr && notePorts->count (&plugin, true) > 0;
}

bool ClapPluginInstance::hasEditor() const
{
    const auto* gui = extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    // Only embedded (non-floating) X11 GUIs count as an editor, the kind ClapPluginEditor embeds.
    return gui != nullptr && gui->is_api_supported (&plugin, CLAP_WINDOW_API_X11, false);
}

juce::AudioProcessorEditor* ClapPluginInstance::createEditor()
{
    const auto* gui = extension<clap_plugin_gui_t> (CLAP_EXT_GUI);

    if (gui == nullptr || ! gui->is_api_supported (&plugin, CLAP_WINDOW_API_X11, false))
        return nullptr;

    auto editor = std::make_unique<ClapPluginEditor> (*this, plugin, *gui, *context);
    // If the plug-in refused to create its GUI, the editor is deleted here and no editor is
    // returned.
    return editor->isConnected() ? editor.release() : nullptr;
}

//==================================================================================================
void ClapPluginInstance::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    const clap_ostream_t stream { &destData, writeToBlock };

    // With no state extension, or a failed save, the block is emptied, so a partial write is never
    // kept.
    if (state == nullptr || ! state->save (&plugin, &stream))
        destData.reset();
}

void ClapPluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    // Negative sizes are ignored, and loadState's result is dropped because JUCE's call returns
    // nothing.
    if (sizeInBytes >= 0)
        loadState (data, (size_t) sizeInBytes);
}

bool ClapPluginInstance::loadState (const void* data, size_t size)
{
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);

    // A null pointer is accepted only with size 0, which gives the plug-in an empty stream.
    if (state == nullptr || (data == nullptr && size > 0))
        return false;

    ReadPosition source { static_cast<const char*> (data), (uint64_t) size, 0 };
    const clap_istream_t stream { &source, readFromBytes };

    if (! state->load (&plugin, &stream))
        return false;

    // After a successful load, the values are read back so the hosted parameters match the new
    // state.
    rereadParameterValues();
    return true;
}
}
