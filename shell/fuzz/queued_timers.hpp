#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "core/executor.hpp"
#include "core/timers.hpp"

namespace orvane::fuzz {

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
