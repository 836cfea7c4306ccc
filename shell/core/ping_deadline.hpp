#pragma once

#include <chrono>

namespace orvane {

// How long the page may take to answer a ping before the web process counts as hung and is
// restarted. On a busy machine a page that is still loading can be slow to answer without
// being hung, and a restart costs a full reload that is slower still: so every restart
// doubles the deadline, up to a ceiling, and a prompt answer brings it back to the base.
// Not thread-safe; the watchdog uses it on the main loop only.
struct PingLimits {
    std::chrono::milliseconds base{15000};
    std::chrono::milliseconds ceiling{120000};
};

class PingDeadline {
public:
    using Duration = std::chrono::milliseconds;
    using Limits = PingLimits;

    explicit PingDeadline(Limits limits = Limits()) : limits_(limits), current_(limits.base) {}

    Duration current() const { return current_; }

    // The page missed the deadline and its web process was restarted.
    void missed();

    // The page answered a ping after `round_trip`.
    void answered(Duration round_trip);

private:
    Limits limits_;
    Duration current_;
};

} // namespace orvane
