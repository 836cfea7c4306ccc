#pragma once

// An executor whose tasks run only when the test (or the fuzz target) asks for them, in
// posting order, on the thread that asks: the way the main loop would run them, but at a
// time the caller chooses. post() from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "core/executor.hpp"

namespace orvane::testing {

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

    // Runs queued tasks, including those they post, until none is left; returns how many ran.
    std::size_t run_all()
    {
        std::size_t ran = 0;
        while (run_one())
            ++ran;
        return ran;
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

} // namespace orvane::testing
