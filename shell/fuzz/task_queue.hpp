#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "core/executor.hpp"
#include "core/timers.hpp"

namespace orvane::fuzz {

// An executor whose tasks run only when the fuzz thread asks for them, in posting order:
// the main loop, the bridge's workers and the services' background work of one fuzz input
// all run on the fuzz thread, so that every input is processed in full, the same way each
// time, before the next one starts. post() from any thread.
class TaskQueue final : public Executor {
public:
    void post(Task task) override
    {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        posted_.notify_all();
    }

    // Runs the oldest task; false when there was none.
    bool run_one()
    {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty())
                return false;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        return true;
    }

    // Waits until a task is queued or `timeout` has passed; true when one is queued.
    bool wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, timeout, [this] { return !tasks_.empty(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> tasks_;
};

// Timers whose time never runs: a started task waits in `queue` and runs when the fuzz thread
// runs that queue, unless its timer was cancelled first. A delay of any length is as good as
// another for the bridge, and the input's run stays the same every time.
class QueuedTimers final : public Timers {
public:
    explicit QueuedTimers(Executor& queue) : queue_(queue) {}

    Timer start(std::chrono::milliseconds, Task task) override
    {
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        queue_.post([cancelled, task = std::move(task)] {
            if (!*cancelled)
                task();
        });
        return Timer(std::make_unique<Flag>(std::move(cancelled)));
    }

private:
    class Flag final : public Timer::Pending {
    public:
        explicit Flag(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}
        void cancel() override { *cancelled_ = true; }

    private:
        std::shared_ptr<std::atomic<bool>> cancelled_;
    };

    Executor& queue_;
};

} // namespace orvane::fuzz
