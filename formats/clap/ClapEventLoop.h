#pragma once

#include "ClapAbi.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <functional>
#include <set>

namespace vyrclap
{
/** Runs JUCE's message loop from the host's main thread, the way CLAP hosts on Linux expect.

    JUCE's loop is a set of file descriptors (its message queue, the X11 connection) plus the
    callbacks that serve them. Each descriptor is registered with the host's posix-fd-support, which
    calls back when one is readable; a 20 ms host timer (timer-support) also dispatches everything
    that is pending, so the loop runs on hosts that poll no descriptors and no message waits longer
    than one tick. The thread that drives the loop becomes JUCE's message thread.

    Main thread only; JUCE must be initialised for as long as this object lives. */
class ClapEventLoop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    /** Attaches to the host's timer and descriptor support; either may be missing. */
    ClapEventLoop (const clap_host_t& host, std::function<void()> requestMainThreadCallback);
    ~ClapEventLoop() override;

    //==============================================================================
    /** The host's timer fired; false when it is not this loop's timer. */
    bool onTimer (clap_id timerId);
    /** The host saw activity on one of the registered descriptors. */
    void onFd (int fd, clap_posix_fd_flags_t flags);
    /** Catches up on descriptor changes that happened off the main thread. */
    void onMainThread();

    /** Dispatches the messages pending now, for about one timer period at most. */
    static void dispatchPending();

private:
    void fdCallbacksChanged() override;
    void syncDescriptors();
    static void becomeMessageThread();

    const clap_host_t& host;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* descriptors = nullptr;
    const clap_host_thread_check_t* threadCheck = nullptr;
    std::function<void()> requestMainThreadCallback;

    clap_id timerId = CLAP_INVALID_ID;
    std::set<int> registeredFds;
    std::atomic<bool> descriptorsChanged { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapEventLoop)
};
}
