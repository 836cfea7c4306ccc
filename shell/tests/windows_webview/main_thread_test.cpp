/*
 * Exercises the tasks and timers of MainThread on the thread that creates it. A test posts tasks
 * from another thread or starts timers, then pump_until runs this thread's message loop until the
 * callbacks have left the expected results in the test's local variables.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/windows/main_thread.hpp"

namespace orvane::windows {
namespace {

using namespace std::chrono_literals;

// Runs the thread's message loop until `done` holds or the time is up; whether it held.
template <typename Done>
bool pump_until(Done done, std::chrono::milliseconds limit = 5000ms)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        // Waits for a message, but at most 50 ms, so that `done` and the deadline are looked at
        // again even when nothing arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        // The queue is emptied before the next wait, because MsgWaitForMultipleObjects does not
        // wake for messages that an earlier PeekMessageW has already seen.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    return true;
}

TEST(MainThread, TasksFromOtherThreadsRunHereInPostingOrder)
{
    MainThread thread;
    const auto main_id = std::this_thread::get_id();
    // Needs no lock as long as the tasks run on this thread, which wrong_thread verifies.
    std::vector<int> seen;
    std::atomic<bool> wrong_thread{false};
    std::jthread poster([&] {
        for (int i = 0; i < 500; ++i)
            thread.post([&, i] {
                if (std::this_thread::get_id() != main_id)
                    wrong_thread = true;
                seen.push_back(i);
            });
    });
    // All 500 tasks are posted before the loop first runs, so the order is checked on a full
    // backlog.
    poster.join();
    ASSERT_TRUE(pump_until([&] { return seen.size() == 500; }));
    EXPECT_FALSE(wrong_thread);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(MainThread, TimersRunAfterTheirDelayAndNotWhenCancelled)
{
    MainThread thread;
    std::vector<int> fired;
    // Taken before the timer is started, so `waited` cannot come out shorter than the real delay.
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration waited{};
    Timer later = thread.start(120ms, [&] {
        waited = std::chrono::steady_clock::now() - start;
        fired.push_back(2);
    });
    // Started second but due first: the expected {1, 2} shows that timers fire by due time, not by
    // starting order.
    Timer sooner = thread.start(20ms, [&] { fired.push_back(1); });
    Timer cancelled = thread.start(40ms, [&] { fired.push_back(3); });
    // Cancelled from another thread, before its time.
    std::jthread([&] { cancelled.cancel(); }).join();
    Timer dropped = thread.start(40ms, [&] { fired.push_back(4); });
    // Replacing the handle with an empty Timer must cancel as well, so 4 may not appear in
    // `fired`.
    dropped = Timer();
    ASSERT_TRUE(pump_until([&] { return fired.size() >= 2; }));
    // Long enough for the cancelled ones to have fired had they not been.
    pump_until([] { return false; }, 200ms);
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    EXPECT_GE(waited, 120ms);
}

} // namespace
} // namespace orvane::windows
