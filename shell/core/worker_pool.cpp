/*
 * Runs posted tasks on a fixed set of threads that take them from one queue under a mutex, and
 * drains that queue before stopping.
 */
#include "core/worker_pool.hpp"

#include "core/log.hpp"

namespace orvane {

WorkerPool::WorkerPool(unsigned threads)
{
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Destroying a jthread joins it; a second call, as from the destructor after an explicit stop,
    // finds no threads left.
    threads_.clear();
}

void WorkerPool::post(Task task)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::work()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stop requested and nothing left to do
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // The lock is released by now, so a task may post others; an exception leaving the
        // thread's function would end the program.
        try {
            task();
        } catch (const std::exception& error) {
            log::error("background task failed: {}", error.what());
        }
    }
}

} // namespace orvane
