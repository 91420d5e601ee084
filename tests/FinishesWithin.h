#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

/** Runs work on its own thread and tells whether it returned within the time. A call that hangs is
    left running, detached, so that a hang shows as a failed test instead of a stuck test run; the
    work must therefore own (or outlive the process with) everything it touches. */
inline bool finishesWithin (std::chrono::seconds limit, std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();

    std::thread ([done, work = std::move (work)]
                 {
                     work();
                     done->set_value();
                 }).detach();

    return finished.wait_for (limit) == std::future_status::ready;
}
