#pragma once

#include <chrono>
#include <memory>
#include <utility>

#include "core/executor.hpp"

namespace orvane {

// One task waiting for its time. Destroying or cancelling the timer means the task will not
// start any more; a task that has started already runs to its end, so a task checks for
// itself whether what it was meant for still holds. Move-only; any thread.
class Timer {
public:
    // What a Timers implementation hands out for one waiting task.
    class Pending {
    public:
        virtual ~Pending() = default;
        virtual void cancel() = 0;
    };

    Timer() = default;
    explicit Timer(std::unique_ptr<Pending> pending) : pending_(std::move(pending)) {}
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& other) noexcept
    {
        if (this != &other) {
            cancel();
            pending_ = std::move(other.pending_);
        }
        return *this;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { cancel(); }

    void cancel()
    {
        if (pending_) {
            pending_->cancel();
            pending_.reset();
        }
    }
    explicit operator bool() const { return pending_ != nullptr; }

private:
    std::unique_ptr<Pending> pending_;
};

// Runs tasks after a delay without holding a thread while they wait: the program's main loop
// keeps the time. A task runs where the implementation keeps its time (the main loop in the
// program), so it has to be short and must not block; blocking work it posts to the workers.
// Any thread.
class Timers {
public:
    virtual ~Timers() = default;
    [[nodiscard]] virtual Timer start(std::chrono::milliseconds delay, Task task) = 0;
};

} // namespace orvane
