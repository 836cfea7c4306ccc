#include "core/ping_deadline.hpp"

#include <algorithm>

namespace orvane {

void PingDeadline::missed()
{
    current_ = std::min(current_ * 2, limits_.ceiling);
}

void PingDeadline::answered(Duration round_trip)
{
    // Only a page that answers well within the base shows that the machine has room again;
    // a slow answer keeps the longer deadline that let it through.
    if (round_trip * 2 <= limits_.base)
        current_ = limits_.base;
}

} // namespace orvane
