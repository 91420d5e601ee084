#include "ClapEventLoop.h"

namespace juce
{
// JUCE's own dispatcher of one round of ready descriptors (juce_linux_Messaging.cpp); JUCE's
// plug-in clients drive their host-owned loops with it too. Never called on two threads at once.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace vyrclap
{
namespace
{
constexpr uint32_t timerPeriodMs = 20;

// A descriptor that stays readable while its callback cannot drain it must not hang the host.
constexpr int maximumDispatchRounds = 256;

constexpr clap_posix_fd_flags_t watchedFlags = CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR;
}

ClapEventLoop::ClapEventLoop (const clap_host_t& h, std::function<void()> requestCallback)
    : host (h), requestMainThreadCallback (std::move (requestCallback))
{
    if (host.get_extension != nullptr)
    {
        timers = static_cast<const clap_host_timer_support_t*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT));
        descriptors = static_cast<const clap_host_posix_fd_support_t*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT));
        threadCheck = static_cast<const clap_host_thread_check_t*> (host.get_extension (&host, CLAP_EXT_THREAD_CHECK));
    }

    if (timers != nullptr && timers->register_timer != nullptr
        && ! timers->register_timer (&host, timerPeriodMs, &timerId))
        timerId = CLAP_INVALID_ID;

    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    syncDescriptors();

    if (timerId == CLAP_INVALID_ID && descriptors == nullptr && host.get_extension != nullptr)
        if (const auto* log = static_cast<const clap_host_log_t*> (host.get_extension (&host, CLAP_EXT_LOG)); log != nullptr && log->log != nullptr)
            log->log (&host, CLAP_LOG_WARNING, "the host offers neither timers nor file-descriptor callbacks: "
                                               "the editor and the plug-in's timers will not run");
}

ClapEventLoop::~ClapEventLoop()
{
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);

    if (descriptors != nullptr && descriptors->unregister_fd != nullptr)
        for (const auto fd : registeredFds)
            descriptors->unregister_fd (&host, fd);

    if (timerId != CLAP_INVALID_ID && timers->unregister_timer != nullptr)
        timers->unregister_timer (&host, timerId);
}

bool ClapEventLoop::onTimer (clap_id id)
{
    if (id != timerId || timerId == CLAP_INVALID_ID)
        return false;

    onMainThread();
    dispatchPending();
    return true;
}

void ClapEventLoop::onFd (int fd, clap_posix_fd_flags_t)
{
    becomeMessageThread();
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void ClapEventLoop::onMainThread()
{
    if (descriptorsChanged.exchange (false))
        syncDescriptors();
}

void ClapEventLoop::dispatchPending()
{
    becomeMessageThread();

    // The host's thread is ours for about one timer period: an editor whose timers are due again
    // by the time they have run (painting is slow on a loaded machine) would otherwise hold it for
    // every round. What is still pending waits for the next tick.
    const auto end = juce::Time::getMillisecondCounterHiRes() + timerPeriodMs;

    for (int round = 0; round < maximumDispatchRounds && juce::Time::getMillisecondCounterHiRes() < end; ++round)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

void ClapEventLoop::fdCallbacksChanged()
{
    // JUCE registers descriptors on whichever thread opens them; the host takes them on its main
    // thread only.
    const auto onMain = threadCheck != nullptr && threadCheck->is_main_thread != nullptr
                            ? threadCheck->is_main_thread (&host)
                            : juce::MessageManager::existsAndIsCurrentThread();

    if (onMain)
    {
        syncDescriptors();
        return;
    }

    descriptorsChanged = true;
    requestMainThreadCallback();
}

void ClapEventLoop::syncDescriptors()
{
    if (descriptors == nullptr || descriptors->register_fd == nullptr || descriptors->unregister_fd == nullptr)
        return;

    const auto current = juce::LinuxEventLoopInternal::getRegisteredFds();
    const std::set<int> wanted (current.begin(), current.end());

    for (auto it = registeredFds.begin(); it != registeredFds.end();)
    {
        if (wanted.count (*it) == 0)
        {
            descriptors->unregister_fd (&host, *it);
            it = registeredFds.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (const auto fd : wanted)
        if (registeredFds.count (fd) == 0 && descriptors->register_fd (&host, fd, watchedFlags))
            registeredFds.insert (fd);
}

void ClapEventLoop::becomeMessageThread()
{
    // Hosts call on the main thread, but some create the plug-in elsewhere first; JUCE must treat
    // the thread that runs its loop as the message thread.
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
        if (! manager->isThisTheMessageThread())
            manager->setCurrentThreadAsMessageThread();
}
}
