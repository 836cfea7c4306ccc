#pragma once

// Timers for unit tests, which have no main loop: one thread of their own keeps the time and
// runs the due tasks, in the order of their time.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/timers.hpp"

namespace orvane::testing {

class ThreadTimers final : public Timers {
public:
    ThreadTimers() : thread_([state = state_] { run(*state); }) {}
    ~ThreadTimers() override
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->stopping = true;
        }
        state_->changed.notify_all();
        thread_.join();
    }
    ThreadTimers(const ThreadTimers&) = delete;
    ThreadTimers& operator=(const ThreadTimers&) = delete;

    Timer start(std::chrono::milliseconds delay, Task task) override
    {
        Key key;
        {
            std::lock_guard lock(state_->mutex);
            key = {Clock::now() + delay, state_->next_id++};
            state_->waiting.emplace(key, std::move(task));
        }
        state_->changed.notify_all();
        return Timer(std::make_unique<Waiting>(state_, key));
    }

    // Waits, at most `timeout`, until no task waits for its time or runs; false on timeout.
    bool wait_until_idle(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, timeout,
                                        [&] { return state_->waiting.empty() && !state_->running; });
    }

private:
    using Clock = std::chrono::steady_clock;
    using Key = std::pair<Clock::time_point, std::uint64_t>;

    struct State {
        mutable std::mutex mutex;
        // Not the thread's stop token: with MinGW's libstdc++ a condition wait on one can miss
        // the end of its stop callback and never return.
        std::condition_variable changed;
        std::map<Key, Task> waiting;
        bool running = false;
        bool stopping = false;
        std::uint64_t next_id = 0;
    };

    class Waiting final : public Timer::Pending {
    public:
        Waiting(std::weak_ptr<State> state, Key key) : state_(std::move(state)), key_(key) {}
        void cancel() override
        {
            if (auto state = state_.lock()) {
                {
                    std::lock_guard lock(state->mutex);
                    state->waiting.erase(key_);
                }
                state->changed.notify_all();
            }
        }

    private:
        std::weak_ptr<State> state_;
        Key key_;
    };

    static void run(State& state)
    {
        std::unique_lock lock(state.mutex);
        while (!state.stopping) {
            if (state.waiting.empty()) {
                state.changed.wait(lock, [&] { return state.stopping || !state.waiting.empty(); });
                continue;
            }
            auto first = state.waiting.begin();
            if (first->first.first > Clock::now()) {
                // Wakes at that time, or earlier when another task comes first or this one goes.
                const Key next = first->first;
                state.changed.wait_until(lock, next.first, [&] {
                    return state.stopping || state.waiting.empty() || state.waiting.begin()->first != next;
                });
                continue;
            }
            Task task = std::move(first->second);
            state.waiting.erase(first);
            state.running = true;
            lock.unlock();
            task();
            lock.lock();
            state.running = false;
            state.changed.notify_all();
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

} // namespace orvane::testing
