#pragma once

#include <chrono>
#include <string_view>

#include "core/error.hpp"

namespace orvane::update {

using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// Reads an RFC 3339 date-time ("2026-12-17T06:15:00Z", "2026-12-17t07:15:00.5+01:00"):
// a full date, "T" (or "t" or a space), a full time with optional fractions of a second
// and a "Z" or a numeric offset. The date must exist in the calendar. Fails with a message
// that names the first thing wrong. Any thread.
Result<UtcTime> parse_rfc3339(std::string_view text);

} // namespace orvane::update
