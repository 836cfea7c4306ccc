#pragma once

#include <functional>

namespace orvane {

using Task = std::function<void()>;

// Somewhere to run work: the main loop or the background workers. post() may be called
// from any thread; tasks posted from one thread to the main loop run in posting order.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(Task task) = 0;
};

} // namespace orvane
