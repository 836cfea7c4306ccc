#include "core/restart_budget.hpp"

#include <algorithm>

namespace orvane {

RestartDecision RestartBudget::ended(TimePoint now)
{
    forget_before(now);
    if (restarts_.size() >= limits_.restarts_per_window)
        return {.give_up = true, .delay = std::chrono::milliseconds(0), .restarts = restarts_.size()};

    // The first restart of a window waits first_delay, each further one twice as long.
    auto delay = limits_.first_delay;
    for (std::size_t i = 0; i < restarts_.size() && delay < limits_.longest_delay; ++i)
        delay *= 2;
    restarts_.push_back(now);
    return {.give_up = false, .delay = std::min(delay, limits_.longest_delay), .restarts = restarts_.size()};
}

void RestartBudget::forget_before(TimePoint now)
{
    while (!restarts_.empty() && now - restarts_.front() >= limits_.window)
        restarts_.pop_front();
}

} // namespace orvane
