#pragma once

#include "ClapAbi.h"
#include "ClapBufferMapper.h"
#include "ClapEventLoop.h"
#include "ClapGui.h"
#include "ClapParameterMap.h"
#include "ClapParameterOutbox.h"
#include "ClapPlayHead.h"
#include "ClapPortLayouts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace vyrclap
{
/** One CLAP plug-in instance: owns the JUCE processor made by createPluginFilter() and presents
    it to the host. It turns host calls and events into processor calls and parameter changes, and
    the processor's own parameter changes into output events; it adds no audio behaviour.

    Threads as the ABI tags them: lifecycle, state, GUI and parameter queries on the host's main
    thread (which is also JUCE's message thread), process() and flush() while active on the audio
    thread. */
class ClapPlugin final : private juce::AudioProcessorListener
{
public:
    ClapPlugin (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor);
    ~ClapPlugin() override;

    /** The record the factory hands to the host; the host destroys the plug-in through it. */
    [[nodiscard]] const clap_plugin_t* getClapPlugin() const noexcept { return &clapPlugin; }

private:
    //==============================================================================
    bool init();
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    void reset();
    clap_process_status process (const clap_process_t& data);
    const void* getExtension (const char* id) const;
    void onMainThread();

    //==============================================================================
    bool getParameterValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* text, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out);
    /** Applies one host event; MIDI goes into the block's buffer at time - offset. */
    void applyEvent (const clap_event_header_t& event, uint32_t offset);
    void applyParameterValue (const clap_event_param_value_t& event);

    bool selectPortConfig (clap_id configId);
    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);
    [[nodiscard]] uint32_t getTailSamples() const;

    //==============================================================================
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    /** Sends a change made by the plug-in itself: straight out when it happens inside process() on
        this instance's audio thread, else through the outbox and a flush request. */
    void sendToHost (ClapParameterOutbox::Kind kind, int parameterIndex, float normalised);
    void requestMainThread (int task);

    //==============================================================================
    static ClapPlugin& from (const clap_plugin_t* plugin) noexcept;

    static const clap_plugin_params_t paramsExtension;
    static const clap_plugin_audio_ports_t audioPortsExtension;
    static const clap_plugin_audio_ports_config_t audioPortsConfigExtension;
    static const clap_plugin_note_ports_t notePortsExtension;
    static const clap_plugin_state_t stateExtension;
    static const clap_plugin_latency_t latencyExtension;
    static const clap_plugin_tail_t tailExtension;
    static const clap_plugin_render_t renderExtension;
    static const clap_plugin_gui_t guiExtension;
    static const clap_plugin_timer_support_t timerExtension;
    static const clap_plugin_posix_fd_support_t fdExtension;

    enum MainThreadTask
    {
        markStateDirty = 1 << 0,
        latencyChanged = 1 << 1,
        parameterInfoChanged = 1 << 2,
        eventLoopTask = 1 << 3,
        hostValueHeldOtherwise = 1 << 4,
    };

    //==============================================================================
    // JUCE lives as long as any instance: first member in, last out.
    juce::SharedResourcePointer<juce::ScopedJuceInitialiser_GUI> juceInitialiser;

    const clap_host_t& host;
    clap_plugin_t clapPlugin;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;

    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameterMap> parameters;
    std::unique_ptr<ClapPortLayouts> portLayouts;
    std::unique_ptr<ClapEventLoop> eventLoop;
    std::unique_ptr<ClapGui> gui;

    ClapParameterOutbox outbox;
    ClapPlayHead playHead;
    ClapBufferMapper buffers;
    juce::MidiBuffer midi;
    int midiBytesUsed = 0;  // of midi, counted as MidiBuffer stores events

    // MIDI bytes the block's buffer holds without allocating (about 3000 controller messages).
    static constexpr int midiCapacityBytes = 1 << 15;

    double sampleRate = 44100.0;
    int maxBlockSize = 0;
    std::atomic<bool> active { false };
    std::atomic<int> pendingMainThreadTasks { 0 };

    // The host's output list and the block offset while process() runs (audio thread only).
    const clap_output_events_t* currentOutput = nullptr;
    uint32_t currentOffset = 0;
    int currentLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPlugin)
};
}
