/*
 * Builds the clap_host_t record a CLAP plug-in is created with, with host_data pointing back at
 * this object so from() can recover it. The static extension tables are shared by every context
 * and route each call through from() to per-instance state: timers run on juce::MultiTimer,
 * descriptors on the Linux event loop, and main-thread requests on MessageManager::callAsync. All
 * of these deliver to the plug-in set by attach(); until then they do nothing. Async paths hold a
 * weak reference, so a context destroyed first is skipped.
 */
#include "ClapHostContext.h"

#include <cstring>
#include <iostream>
#include <poll.h>

namespace vyrhost
{
namespace
{
// Set by ScopedAudioThread and read by the thread-check extension, so a thread counts as the main
// thread only while it is the message thread and not marked as audio.
thread_local bool onAudioThread = false;

template <typename Extension>
const Extension* pluginExtension (const clap_plugin_t* plugin, const char* id)
{
    return plugin != nullptr ? static_cast<const Extension*> (plugin->get_extension (plugin, id)) : nullptr;
}
}

ClapHostContext::ScopedAudioThread::ScopedAudioThread() noexcept { onAudioThread = true; }
ClapHostContext::ScopedAudioThread::~ScopedAudioThread() noexcept { onAudioThread = false; }

ClapHostContext::ClapHostContext (const juce::String& name)
    : hostName (name)
{
    host = {};
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    // Points into hostName's buffer, which stays unchanged for the object's whole life.
    host.name = hostName.toRawUTF8();
    host.vendor = "VYR-Mavo";
    host.url = "";
    host.version = "1.2.9";
    // A null id returns null here rather than reaching strcmp in getExtension.
    host.get_extension = [] (const clap_host_t* h, const char* id) { return id != nullptr ? from (h).getExtension (id) : nullptr; };
    host.request_restart = [] (const clap_host_t* h)
    {
        if (auto& self = from (h); self.onRestartRequested)
            self.onRestartRequested();
    };
    // Processing is driven by the host's own loop, so a request to process is ignored.
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h) { from (h).requestCallback(); };
}

ClapHostContext::~ClapHostContext()
{
    // A plug-in that forgot to unregister must not be called after it is gone.
    for (const auto fd : descriptors)
        juce::LinuxEventLoop::unregisterFdCallback (fd);
}

ClapHostContext& ClapHostContext::from (const clap_host_t* h) noexcept
{
    // Precondition: h is a record built by this class; any other host_data gives undefined
    // behaviour.
    return *static_cast<ClapHostContext*> (h->host_data);
}

const void* ClapHostContext::getExtension (const char* id) const
{
    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    if (is (CLAP_EXT_THREAD_CHECK))     return &threadCheckExtension;
    if (is (CLAP_EXT_LOG))              return &logExtension;
    if (is (CLAP_EXT_TIMER_SUPPORT))    return &timerExtension;
    if (is (CLAP_EXT_POSIX_FD_SUPPORT)) return &fdExtension;
    if (is (CLAP_EXT_PARAMS))           return &paramsExtension;
    if (is (CLAP_EXT_STATE))            return &stateExtension;
    if (is (CLAP_EXT_LATENCY))          return &latencyExtension;
    if (is (CLAP_EXT_GUI))              return &guiExtension;
    // Unknown ids return null, which tells the plug-in the host lacks that extension.
    return nullptr;
}

void ClapHostContext::requestCallback()
{
    // The call runs later on the message thread; if the context has been destroyed or no plug-in
    // is attached by then, nothing happens.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<ClapHostContext> (this)]
    {
        if (weak != nullptr && weak->attached != nullptr && weak->attached->on_main_thread != nullptr)
            weak->attached->on_main_thread (weak->attached);
    });
}

void ClapHostContext::timerCallback (int timerId)
{
    // Each tick looks up the plug-in's timer extension afresh; a null plug-in or one without it
    // makes the tick a no-op.
    if (const auto* timers = pluginExtension<clap_plugin_timer_support_t> (attached, CLAP_EXT_TIMER_SUPPORT))
        timers->on_timer (attached, (clap_id) timerId);
}

//==================================================================================================
const clap_host_thread_check_t ClapHostContext::threadCheckExtension {
    [] (const clap_host_t*) { return ! onAudioThread && juce::MessageManager::existsAndIsCurrentThread(); },
    [] (const clap_host_t*) { return onAudioThread; },
};

const clap_host_log_t ClapHostContext::logExtension {
    [] (const clap_host_t* h, clap_log_severity severity, const char* message)
    {
        // Debug and info messages are dropped; warnings and the more severe levels after it in the
        // enum go to stderr.
        if (severity >= CLAP_LOG_WARNING && message != nullptr)
            std::cerr << from (h).hostName << ": plug-in log (" << severity << "): " << message << std::endl;
    },
};

const clap_host_timer_support_t ClapHostContext::timerExtension {
    [] (const clap_host_t* h, uint32_t periodMs, clap_id* timerId)
    {
        // A zero period or no place to return the id is refused before any timer starts.
        if (timerId == nullptr || periodMs == 0)
            return false;

        auto& self = from (h);
        *timerId = self.nextTimerId++;
        self.startTimer ((int) *timerId, (int) periodMs);
        return true;
    },
    [] (const clap_host_t* h, clap_id timerId)
    {
        // Reports success even for an id that was never registered.
        from (h).stopTimer ((int) timerId);
        return true;
    },
};

const clap_host_posix_fd_support_t ClapHostContext::fdExtension {
    [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t)
    {
        auto& self = from (h);

        // A descriptor already registered is refused, so the loop never gets two callbacks for it.
        if (! self.descriptors.insert (fd).second)
            return false;

        // The requested flags are ignored: the loop is asked for POLLIN only, so the plug-in is
        // always told the descriptor is readable.
        juce::LinuxEventLoop::registerFdCallback (fd, [weak = juce::WeakReference<ClapHostContext> (&self)] (int readyFd)
        {
            if (weak == nullptr || weak->attached == nullptr)
                return;

            if (const auto* fds = pluginExtension<clap_plugin_posix_fd_support_t> (weak->attached, CLAP_EXT_POSIX_FD_SUPPORT))
                fds->on_fd (weak->attached, readyFd, CLAP_POSIX_FD_READ);
        }, POLLIN);
        return true;
    },
    [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t)
    {
        // Modifying succeeds for any registered descriptor without changing anything, since
        // readability is all the loop watches.
        return from (h).descriptors.count (fd) != 0;
    },
    [] (const clap_host_t* h, int fd)
    {
        auto& self = from (h);

        // An unknown descriptor is refused and the loop is left untouched.
        if (self.descriptors.erase (fd) == 0)
            return false;

        juce::LinuxEventLoop::unregisterFdCallback (fd);
        return true;
    },
};

// Rescans and flush requests go to the owner's callbacks when set; clearing a parameter is
// ignored.
const clap_host_params_t ClapHostContext::paramsExtension {
    [] (const clap_host_t* h, uint32_t flags)
    {
        if (auto& self = from (h); self.onParamsRescan)
            self.onParamsRescan (flags);
    },
    [] (const clap_host_t*, clap_id, uint32_t) {},
    [] (const clap_host_t* h)
    {
        if (auto& self = from (h); self.onParamsFlushRequested)
            self.onParamsFlushRequested();
    },
};

// Marking the state dirty is ignored.
const clap_host_state_t ClapHostContext::stateExtension {
    [] (const clap_host_t*) {},
};

const clap_host_latency_t ClapHostContext::latencyExtension {
    [] (const clap_host_t* h)
    {
        if (auto& self = from (h); self.onLatencyChanged)
            self.onLatencyChanged();
    },
};

// Only resize requests reach the owner, answered false when no editor has set the callback; show
// and hide requests are accepted without acting, and hint changes and closing are ignored.
const clap_host_gui_t ClapHostContext::guiExtension {
    [] (const clap_host_t*) {},
    [] (const clap_host_t* h, uint32_t width, uint32_t height)
    {
        auto& self = from (h);
        return self.onGuiResizeRequested ? self.onGuiResizeRequested (width, height) : false;
    },
    [] (const clap_host_t*) { return true; },
    [] (const clap_host_t*) { return true; },
    [] (const clap_host_t*, bool) {},
};
}
