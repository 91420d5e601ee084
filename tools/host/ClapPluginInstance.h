#pragma once

#include "ClapAbi.h"
#include "ClapHostContext.h"
#include "ClapHostParameter.h"
#include "ClapModule.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace vyrhost
{
/** A CLAP plug-in driven through JUCE's AudioPluginInstance, as JUCE drives VST3 and VST2 plug-ins:
    buses from the audio ports (a bus layout selects the matching audio-ports configuration),
    parameters from the params extension, state through the state extension, MIDI through the
    note port, and an editor embedded through X11.

    Main thread: everything but processBlock. Parameter changes made through JUCE reach the plug-in
    at once (a params flush) when made on the main thread while it is inactive, else at the start
    of the next block. A restart
    the plug-in asks for (its latency changed) is made on the main thread between two blocks, as a
    DAW makes it: blocks that come meanwhile are silent. */
class ClapPluginInstance final : public juce::AudioPluginInstance
{
public:
    /** Creates and initialises the plug-in with this ID from the module; null with an error text. */
    static std::unique_ptr<ClapPluginInstance> create (std::shared_ptr<ClapModule> module,
                                                       const juce::String& pluginId,
                                                       juce::String& error);
    ~ClapPluginInstance() override;

    /** Fills a description from a factory descriptor; the unique ID is the hash of the plug-in ID. */
    static void describe (const clap_plugin_descriptor_t& descriptor, const juce::File& file,
                          juce::PluginDescription& description);

    /** Hands a state block to the plug-in; false when the plug-in refused it. */
    bool loadState (const void* data, size_t size);

    /** Main outputs in the input's memory (true) or in buffers of their own (false, the default). */
    void setProcessInPlace (bool shouldProcessInPlace) noexcept { inPlace = shouldProcessInPlace; }

    //==============================================================================
    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void setNonRealtime (bool isNonRealtime) noexcept override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    struct PortConfig
    {
        clap_id id;
        int mainIns, mainOuts, sideChain;
    };

    ClapPluginInstance (std::shared_ptr<ClapModule>, std::unique_ptr<ClapHostContext>, const clap_plugin_t&,
                        const BusesProperties&, std::vector<PortConfig>, clap_id initialConfig);

    template <typename Extension>
    const Extension* extension (const char* id) const;

    void queueParameterChange (clap_id id, void* cookie, double value);
    void receive (const clap_event_header_t& event);
    void rereadParameterValues();
    [[nodiscard]] const PortConfig* findConfig (const BusesLayout& layout) const;
    void fillTransport();
    void stopAndDeactivate();

    //==============================================================================
    std::shared_ptr<ClapModule> module;
    std::unique_ptr<ClapHostContext> context;
    const clap_plugin_t& plugin;
    const std::vector<PortConfig> configs;
    clap_id selectedConfig;
    std::map<clap_id, ClapHostParameter*> parametersById;

    std::atomic<bool> active { false }, processing { false };
    bool inPlace = false;
    int64_t steadyTime = 0;

    // Changes made through JUCE while active or on another thread, applied at the next block. Any
    // non-audio thread may queue one; producers serialise among themselves with a spin lock
    // processBlock never takes. A full queue (the audio thread has not run for thousands of
    // changes) drops the change.
    static constexpr int pendingCapacity = 4096;
    juce::SpinLock producerLock;

    // Held by processBlock for a whole block, and by activation and deactivation, which so never
    // overlap a process call however the audio thread runs on. The audio thread only tries it and
    // never waits: a block that finds it taken is silent.
    juce::SpinLock blockLock;
    juce::AbstractFifo pendingFifo { pendingCapacity };
    std::array<clap_event_param_value_t, (size_t) pendingCapacity> pendingChanges {};

    // Storage of one block's events and buffers, sized by prepareToPlay.
    std::vector<clap_event_param_value_t> blockChanges;
    std::vector<clap_event_midi_t> blockMidi;
    std::vector<const clap_event_header_t*> blockEvents;
    clap_event_transport_t transport {};
    bool hasTransport = false;
    std::vector<std::vector<float*>> inputChannels, outputChannels;
    std::vector<clap_audio_buffer_t> inputPorts, outputPorts;
    juce::AudioBuffer<float> separateOutputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPluginInstance)
};
}
