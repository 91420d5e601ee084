#pragma once

#include "ClapAbi.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <set>

namespace vyrhost
{
/** The host side of one CLAP plug-in instance: the clap_host record it was created with and the
    host extensions it may ask for (thread check, log, timers and file descriptors on this
    process's JUCE message loop, and the parameter, state, latency and GUI notifications, which are
    forwarded to the owner's callbacks). Lives longer than the plug-in it serves. Main thread only,
    except where the ABI allows other threads. */
class ClapHostContext final : private juce::MultiTimer
{
public:
    explicit ClapHostContext (const juce::String& hostName);
    ~ClapHostContext() override;

    [[nodiscard]] const clap_host_t* getHost() const noexcept { return &host; }

    /** Connects the plug-in that timers, descriptors and main-thread callbacks are delivered to. */
    void attach (const clap_plugin_t* plugin) noexcept { attached = plugin; }

    /** Marks the calling thread as the audio thread while the returned object lives. */
    struct ScopedAudioThread
    {
        ScopedAudioThread() noexcept;
        ~ScopedAudioThread() noexcept;
    };

    //==============================================================================
    std::function<void (uint32_t flags)> onParamsRescan;
    std::function<void()> onParamsFlushRequested;
    std::function<void()> onLatencyChanged;
    std::function<void()> onRestartRequested;
    std::function<bool (uint32_t width, uint32_t height)> onGuiResizeRequested;

private:
    void timerCallback (int timerId) override;
    const void* getExtension (const char* id) const;
    void requestCallback();

    static ClapHostContext& from (const clap_host_t* host) noexcept;

    static const clap_host_thread_check_t threadCheckExtension;
    static const clap_host_log_t logExtension;
    static const clap_host_timer_support_t timerExtension;
    static const clap_host_posix_fd_support_t fdExtension;
    static const clap_host_params_t paramsExtension;
    static const clap_host_state_t stateExtension;
    static const clap_host_latency_t latencyExtension;
    static const clap_host_gui_t guiExtension;

    const juce::String hostName;
    clap_host_t host;
    const clap_plugin_t* attached = nullptr;
    clap_id nextTimerId = 1;
    std::set<int> descriptors;  // registered with JUCE's loop, which reports readability only

    JUCE_DECLARE_WEAK_REFERENCEABLE (ClapHostContext)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapHostContext)
};
}
