/*
 * Collects tasks from any thread and runs them in batches on the main loop; source_ is nonzero
 * only while a drain is scheduled, so many posts share one idle source.
 */
#include "platform/linux/main_loop_executor.hpp"

namespace orvane::gtk {

MainLoopExecutor::~MainLoopExecutor()
{
    std::lock_guard lock(mutex_);
    if (source_)
        g_source_remove(source_);
}

void MainLoopExecutor::post(Task task)
{
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    if (!source_)
        source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &MainLoopExecutor::drain, this, nullptr);
}

gboolean MainLoopExecutor::drain(gpointer data)
{
    auto* self = static_cast<MainLoopExecutor*>(data);
    std::deque<Task> batch;
    {
        std::lock_guard lock(self->mutex_);
        batch.swap(self->queue_);
        self->source_ = 0;
    }
    // Tasks run outside the lock, so one may call post itself; its task joins a later batch.
    for (auto& task : batch)
        task();
    return G_SOURCE_REMOVE;
}

} // namespace orvane::gtk
