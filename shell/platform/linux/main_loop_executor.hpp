#pragma once

#include <deque>
#include <mutex>

#include <glib.h>

#include "core/executor.hpp"

namespace orvane::gtk {

// Runs tasks on the GLib main loop, strictly in the order they were posted.
class MainLoopExecutor final : public Executor {
public:
    MainLoopExecutor() = default;
    ~MainLoopExecutor() override;
    MainLoopExecutor(const MainLoopExecutor&) = delete;
    MainLoopExecutor& operator=(const MainLoopExecutor&) = delete;

    void post(Task task) override; // any thread

private:
    static gboolean drain(gpointer self);

    std::mutex mutex_;
    std::deque<Task> queue_;
    guint source_ = 0; // guarded by mutex_
};

} // namespace orvane::gtk
