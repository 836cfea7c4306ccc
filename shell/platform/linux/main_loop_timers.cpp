/*
 * Turns a delay and a task into a one-shot GLib timeout: the task moves to the heap for the
 * source's callback, and the returned Timer keeps the source so that it can be cancelled.
 */
#include "platform/linux/main_loop_timers.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/linux/gobject_ptr.hpp"

namespace orvane::gtk {

namespace {

class PendingTimeout final : public Timer::Pending {
public:
    explicit PendingTimeout(AttachedSource source) : source_(std::move(source)) {}
    void cancel() override { source_.reset(); }

private:
    AttachedSource source_;
};

gboolean run_once(gpointer task)
{
    (*static_cast<Task*>(task))();
    return G_SOURCE_REMOVE;
}

void free_task(gpointer task)
{
    delete static_cast<Task*>(task);
}

} // namespace

Timer MainLoopTimers::start(std::chrono::milliseconds delay, Task task)
{
    // Clamped before the cast to guint, which would wrap: -1 becomes 0 here, not 4294967295 ms
    // (about 49 days).
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(
        delay.count(), 0, std::numeric_limits<guint>::max());
    auto source = attach_source(g_timeout_source_new(static_cast<guint>(milliseconds)), &run_once,
                                new Task(std::move(task)), &free_task);
    return Timer(std::make_unique<PendingTimeout>(std::move(source)));
}

} // namespace orvane::gtk
