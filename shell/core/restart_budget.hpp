#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace orvane {

// Decides what to do when the page's web process ends without being asked to: start it
// again after a pause, or give up. A web process that cannot start (a broken installation,
// a missing system file) ends again at once, and restarting it without a limit only burns a
// core while the user sees nothing; so each restart waits longer than the one before, and
// past a few restarts within one minute the program stops and asks the user instead.
// Restarts leave the count once they are a minute old, so a page that stayed alive for a
// while starts the next failure afresh.
// Not thread-safe; the caller passes the time, so tests bring their own clock.
struct RestartLimits {
    std::chrono::milliseconds first_delay{500};
    std::chrono::milliseconds longest_delay{4000};
    std::size_t restarts_per_window = 3;
    std::chrono::milliseconds window{60000};
};

struct RestartDecision {
    bool give_up = false;
    std::chrono::milliseconds delay{0}; // how long to wait before the restart; 0 when giving up
    std::size_t restarts = 0;           // restarts within the window, this one included
};

class RestartBudget {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Limits = RestartLimits;

    explicit RestartBudget(Limits limits = Limits()) : limits_(limits) {}

    // The process ended unexpectedly at `now`. A restart it allows is counted at once.
    RestartDecision ended(TimePoint now);

    // The user asked to try again: nothing that came before counts any more.
    void reset() { restarts_.clear(); }

private:
    void forget_before(TimePoint now);

    Limits limits_;
    std::deque<TimePoint> restarts_; // when each counted restart was granted, oldest first
};

} // namespace orvane
