#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "core/executor.hpp"
#include "core/timers.hpp"

namespace orvane::windows {

// The main thread's own work: tasks that other threads post to it, and timers, both run by
// its message loop through a message-only window. Tasks run strictly in the order they were
// posted; a timer's task runs on the main thread once its time has come. Created and
// destroyed on the main thread; post() and start() from any thread. Tasks still queued when
// it is destroyed do not run.
class MainThread final : public Executor, public Timers {
public:
    MainThread();
    MainThread(const MainThread&) = delete;
    MainThread& operator=(const MainThread&) = delete;
    ~MainThread() override;

    void post(Task task) override;
    [[nodiscard]] Timer start(std::chrono::milliseconds delay, Task task) override;

    struct Waiting; // one timer's task and time

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void drain();
    void arm(const std::shared_ptr<Waiting>& waiting);
    void disarm(const std::shared_ptr<Waiting>& waiting);
    void fire(UINT_PTR id);

    HWND window_ = nullptr;
    std::mutex mutex_;
    std::deque<Task> queue_;  // guarded by mutex_
    bool signalled_ = false;  // a drain message is on its way; guarded by mutex_
    // Main thread only: the armed timers by their id on the window.
    std::map<UINT_PTR, std::shared_ptr<Waiting>> armed_;
    UINT_PTR next_timer_ = 1;
};

} // namespace orvane::windows
