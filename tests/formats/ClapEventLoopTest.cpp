// A CLAP host lends the plug-in its main thread through a timer tick or a descriptor callback, and
// needs it back to run its own loop. Messages that keep arriving faster than they are handled (an
// editor whose paint is slower than its repaints) must not keep it, and none may be stranded.

#include "ClapEventLoop.h"
#include "../PendingMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{
constexpr int numMessages = 300;

/** Messages whose handler takes a millisecond each: a chain, in which each one posts the next as it
    is handled, or a burst posted all at once, more than the queue's descriptor can count. */
class SlowMessages
{
public:
    explicit SlowMessages (bool chained) : chain (chained)
    {
        for (int i = 0; i < (chain ? 1 : numMessages); ++i)
            post();
    }

    /** Every message has been handled, so nothing left in the queue points here. */
    ~SlowMessages() { deliverPendingMessages(); }

    int handled = 0;

private:
    const bool chain;
    int posted = 0;

    void post()
    {
        ++posted;
        juce::MessageManager::callAsync ([this] { handle(); });
    }

    void handle()
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        ++handled;

        if (chain && posted < numMessages)
            post();
    }
};

/** The host's ways of lending its thread: its timer, or its call for a readable descriptor. */
struct HostCall
{
    const char* what;
    std::function<void (vyrclap::ClapEventLoop&)> call;
};

const HostCall hostCalls[] = {
    { "timer tick", [] (vyrclap::ClapEventLoop&) { vyrclap::ClapEventLoop::dispatchPending(); } },
    { "descriptor callback", [] (vyrclap::ClapEventLoop& loop) {
          for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
              loop.onFd (fd, CLAP_POSIX_FD_READ);
      } },
};

TEST (ClapEventLoop, SlowMessagesHandTheHostsThreadBackAndAllArrive)
{
    deliverPendingMessages();
    const clap_host_t host {};
    vyrclap::ClapEventLoop loop (host, [] {});

    for (const auto& hostCall : hostCalls)
        for (const auto chained : { true, false })
        {
            SCOPED_TRACE (testing::Message() << hostCall.what << ", " << (chained ? "chain" : "burst"));
            SlowMessages messages (chained);

            // A call dispatches for a bounded while, some tens of messages at most.
            hostCall.call (loop);
            EXPECT_GT (messages.handled, 0);
            EXPECT_LT (messages.handled, numMessages / 4) << "the host's thread was kept until the queue was empty";

            // The rest arrive with the host's next ticks, each call handling some.
            for (int call = 0; call < numMessages && messages.handled < numMessages; ++call)
                vyrclap::ClapEventLoop::dispatchPending();

            EXPECT_EQ (messages.handled, numMessages);
        }
}
} // namespace
