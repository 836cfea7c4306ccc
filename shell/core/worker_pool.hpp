#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/executor.hpp"

namespace orvane {

// The background workers for blocking work (file and network input and output).
// Tasks run in any order on any worker; a task that waits on the network holds one
// worker, so the pool has enough threads for a few concurrent requests.
class WorkerPool final : public Executor {
public:
    explicit WorkerPool(unsigned threads = 8);
    ~WorkerPool() override; // finishes the queued tasks, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(Task task) override;
    // Runs what is queued, then joins the threads; later posts run nowhere. Owners call this
    // before anything the tasks refer to goes away.
    void stop();

private:
    void work();

    // A flag under the mutex rather than the threads' stop tokens: with MinGW's libstdc++ a
    // condition wait on a stop token can miss the end of its stop callback and never return.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    bool stopping_ = false;
    std::vector<std::jthread> threads_;
};

} // namespace orvane
